#include "app/GlobalCleanup.h"

#include "app/Translation.h"

#include <array>

namespace {

std::array<std::function<void()>, 3> &steps()
{
    static std::array<std::function<void()>, 3> all;
    return all;
}

} // namespace

void setGlobalCleanup(CleanupStep step, std::function<void()> action)
{
    steps().at(static_cast<size_t>(step)) = std::move(action);
}

void cleanupGlobals()
{
    for (auto &step : steps()) {
        // Taken out first, so each step runs once even when cleanup runs again.
        auto action = std::move(step);
        step = nullptr;
        if (action)
            action();
    }
    removeTranslation();
}
