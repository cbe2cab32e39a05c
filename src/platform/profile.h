// What the emulated PC is: every property the program's start-up checks read.
// The host backend fills it from the real terminal and Linux; tests set it.
#pragma once

#include <cstdint>
#include <string>

namespace tpx {

struct MachineProfile {
    // Processor class the probes reveal: 0 8086, 2 80286, 3 80386, 4 80486+.
    std::uint8_t cpuClass = 4;
    std::uint8_t dosMajor = 6, dosMinor = 22;

    // Display. Active display code of BIOS function 1A00h (8 = VGA colour);
    // displayCombination false makes the BIOS not answer it.
    bool displayCombination = true;
    std::uint8_t displayCode = 8;
    bool egaInfo = true;           // function 12h/BL=10h answers
    std::uint8_t egaMonitorBh = 0; // 0 colour, 1 mono
    std::uint16_t equipmentWord = 0x0020;  // bits 4-5: 10b = 80x25 colour
    bool herculesRetrace = false;  // port 3BAh bit 7 toggles (monochrome adapters)
    std::uint8_t startVideoMode = 3;
    std::uint8_t rows = 25, columns = 80;
    std::uint8_t activePage = 0;
    bool colourDisplay = true;       // CRT controller at 3D4h
    bool canChangeColours = true;    // palette changes are visible

    // System configuration (INT 15h C0h).
    bool configAvailable = true;
    bool rtcPresent = true;
    bool secondPic = true;
    bool keyboardIntercept = true;
    bool rtcValid = true;     // register D bit 7
    bool rtcFails = false;    // INT 1Ah 02h/04h report carry

    // Mouse driver.
    bool mousePresent = true;
    std::uint8_t mouseIrq = 12;
    std::uint8_t mouseType = 4;

    // Multiplex answers: 1600h AL (00h or 80h: no enhanced Windows), 4680h AL
    // (80h: no task switcher).
    std::uint8_t windows1600 = 0x00;
    std::uint8_t switcher4680 = 0x80;

    // Country information.
    char thousandsSeparator = ',';
    char decimalSeparator = '.';
    char timeSeparator = ':';
    char dateSeparator = '-';

    // The program's DOS path and command tail.
    std::string programPath = "C:\\TPX16.EXE";
    std::string commandTail = "\r";  // as in the program segment prefix: dosCommandTail

    // Host directory that is drive C: (the data directory).
    std::string dataDirectory;
};

}  // namespace tpx
