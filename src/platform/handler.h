// An interrupt vector or driver callback.
#pragma once

#include "platform/regs.h"

namespace tpx {

// An interrupt vector: a plain function with a context pointer, so vectors
// can be copied, saved and chained without allocating.
struct Handler {
    void (*fn)(void* ctx, Regs& r) = nullptr;
    void* ctx = nullptr;
    void operator()(Regs& r) const {
        if (fn) fn(ctx, r);
    }
    explicit operator bool() const { return fn != nullptr; }
    bool operator==(const Handler& o) const { return fn == o.fn && ctx == o.ctx; }
    // Handler::to<F>(obj) calls F(*obj, regs); F may be a captureless lambda.
    template <auto F, typename T>
    static Handler to(T* obj) {
        return Handler{[](void* c, Regs& r) { F(*static_cast<T*>(c), r); }, obj};
    }
};

}  // namespace tpx
