#pragma once
// The frame operations the set-up hook needs of a native window, so the hook stays free of any
// toolkit and can be exercised without a display.
#include "support/result.h"

namespace qs {

class WindowFrame {
public:
    virtual ~WindowFrame() = default;
    // The system title bar and frame.
    virtual Status set_decorations(bool on) = 0;
    virtual Status set_shadow(bool on) = 0;
};

}  // namespace qs
