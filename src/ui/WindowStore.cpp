/*
 * Keeps the main window's size and the monitor's view in the per-user settings store named by
 * `storeKey_`, opening the store again in each call, so nothing is held between calls. A size is
 * only accepted back when both numbers parse as integers from 1 to `LargestSide`. A view is
 * written as its name from `ViewNames` and read back through the same table, with any unknown or
 * missing name falling back to the text view.
 */
#include "ui/WindowStore.h"

#include <array>

namespace kalvor {

namespace {
const QString WidthKey = QStringLiteral("Window/Width");
const QString HeightKey = QStringLiteral("Window/Height");
const QString ViewKey = QStringLiteral("Window/MonitorView");
// Larger than any screen; a hand-edited store may hold anything.
constexpr int LargestSide = 100000;

// Both `loadView` and `saveView` walk this table, so a view left out of it is neither written nor
// ever read back.
const std::array<std::pair<TrafficView, QLatin1String>, 4> ViewNames = {{
    {TrafficView::Text, QLatin1String("Text")},
    {TrafficView::Hex, QLatin1String("Hex")},
    {TrafficView::TimeStamps, QLatin1String("TimeStamps")},
    {TrafficView::Frames, QLatin1String("Frames")},
}};
}  // namespace

std::optional<QSize> WindowStore::loadSize() const {
    const auto store = openSettingsStore(storeKey_);
    bool widthOk = false;
    bool heightOk = false;
    const int width = store->value(WidthKey).toInt(&widthOk);
    const int height = store->value(HeightKey).toInt(&heightOk);
    // A missing or non-numeric key makes `toInt` clear its flag. For example, a width of "abc"
    // fails the parse, and a height of 0 or 200000 fails the range check; either way no size comes
    // back.
    if (!widthOk || !heightOk || width <= 0 || height <= 0 || width > LargestSide ||
        height > LargestSide) {
        return std::nullopt;
    }
    return QSize(width, height);
}

void WindowStore::saveSize(QSize size) const {
    const auto store = openSettingsStore(storeKey_);
    store->setValue(WidthKey, size.width());
    store->setValue(HeightKey, size.height());
}

TrafficView WindowStore::loadView() const {
    const QString name = openSettingsStore(storeKey_)->value(ViewKey).toString();
    // A missing key reads as an empty name, which matches no entry and so gives the text view.
    for (const auto& [view, viewName] : ViewNames) {
        if (name == viewName) {
            return view;
        }
    }
    return TrafficView::Text;
}

void WindowStore::saveView(TrafficView view) const {
    // A view with no entry in the table writes nothing and leaves the stored name as it was.
    for (const auto& [known, viewName] : ViewNames) {
        if (known == view) {
            openSettingsStore(storeKey_)->setValue(ViewKey, QString(viewName));
        }
    }
}

}  // namespace kalvor
