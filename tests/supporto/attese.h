#pragma once

#include <QTest>
#include <QtGlobal>

// Waits of the widget tests. A test waits for an event, never for a time: the cap only ends a
// wait that would otherwise never end, so it is far above the normal time (the tests' jobs,
// fades and boxes take well under a second, on a busy two-core machine too), and a wait that
// runs out says what it waited for.
inline constexpr int ATTESA_MASSIMA_MS = 60'000;

// Handles events until `condizione` holds; false, with a warning that names `cosa`, when it
// still does not hold after `massimo` ms.
template <typename Condizione>
[[nodiscard]] bool attendi_che(Condizione condizione, const char* cosa,
                               int massimo = ATTESA_MASSIMA_MS) {
    if (QTest::qWaitFor(condizione, massimo)) {
        return true;
    }
    qWarning("Still waiting after %d s for %s", massimo / 1000, cosa);
    return false;
}
