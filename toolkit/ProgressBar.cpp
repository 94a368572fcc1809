#include "ProgressBar.h"

#include <algorithm>

void SetProgressValue(QProgressBar* Bar, int Value) {
    Value = std::clamp(Value, Bar->minimum(), Bar->maximum()); // Qt keeps minimum <= maximum
    if (Bar->value() == Value)
        return;
    if (!Bar->updatesEnabled()) {
        Bar->setValue(Value);
        return;
    }
    Bar->setUpdatesEnabled(false); // setValue's own repaint does nothing now
    Bar->setValue(Value);
    Bar->setUpdatesEnabled(true);
    Bar->update();
}
