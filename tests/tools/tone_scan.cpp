// Finds the tones in a recording: reads signed 16-bit mono samples at 44,100
// Hz from standard input and prints one line per tone, "HZ START_MS LENGTH_MS",
// from a frequency scan of short overlapping windows (the dominant frequency
// of each window, by Goertzel filters every 5 Hz from 200 to 5,000 Hz).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr double RATE = 44100;
constexpr int WINDOW = 441;  // 10 ms
constexpr int HOP = 110;     // 2.5 ms

double power(const std::vector<double>& x, int from, double hz) {
    const double c = 2 * std::cos(2 * M_PI * hz / RATE);
    double s1 = 0, s2 = 0;
    for (int i = 0; i < WINDOW; ++i) {
        const double s0 = x[from + i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

}  // namespace

int main() {
    std::vector<double> x;
    std::int16_t s;
    while (std::fread(&s, sizeof s, 1, stdin) == 1) x.push_back(s);
    // A Hann window keeps a tone's power in its own bins.
    std::vector<double> hann(WINDOW);
    for (int i = 0; i < WINDOW; ++i) hann[i] = 0.5 - 0.5 * std::cos(2 * M_PI * i / (WINDOW - 1));
    struct Frame {
        double hz;  // 0: no tone
    };
    std::vector<Frame> frames;
    std::vector<double> w(WINDOW);
    for (std::size_t from = 0; from + WINDOW <= x.size(); from += HOP) {
        double energy = 0;
        for (int i = 0; i < WINDOW; ++i) {
            w[i] = x[from + i] * hann[i];
            energy += w[i] * w[i];
        }
        double best = 0, bestHz = 0;
        for (double hz = 200; hz <= 5000; hz += 5) {
            const double p = power(w, 0, hz);
            if (p > best) best = p, bestHz = hz;
        }
        // Parseval: a pure tone's bin holds about WINDOW / 2 * energy (Hann:
        // less); a window counts as a tone when its peak is that clear and it
        // is loud enough not to be noise.
        const bool tone = energy > WINDOW * 100.0 * 100.0 && best > energy * WINDOW * 0.15;
        frames.push_back(Frame{tone ? bestHz : 0});
    }
    // Runs of frames whose dominant frequency stays within 20 Hz.
    std::size_t i = 0;
    while (i < frames.size()) {
        if (frames[i].hz == 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        double sum = 0;
        while (j < frames.size() && frames[j].hz != 0 && std::fabs(frames[j].hz - frames[i].hz) <= 20) sum += frames[j++].hz;
        const double n = static_cast<double>(j - i);
        // A window centred on the tone's edges half overlaps it: the run
        // is one window longer than the tone, less one hop.
        const double startMs = (i * HOP + WINDOW / 2.0) / RATE * 1000;
        const double lengthMs = ((j - i - 1) * HOP + HOP) / RATE * 1000;
        if (lengthMs >= 5) std::printf("%.0f %.0f %.0f\n", sum / n, startMs, lengthMs);
        i = j;
    }
    return 0;
}
