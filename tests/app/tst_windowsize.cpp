// The main window grows: the monitor pane takes what is beyond the default size, and the size
// and the monitor's view come back at the next start.
#include "ProgramFixture.h"
#include "serial/PortStore.h"
#include "ui/MonitorControls.h"
#include "ui/TrafficTextWidget.h"

#include <QAction>
#include <QPushButton>
#include <QtTest>

using namespace kalvor;

namespace {

// Window size for the default layout. Any growth beyond it must go entirely to the traffic pane.
const QSize DefaultSize(693, 507);
// Geometry of the traffic pane at the default size.
const QRect DefaultPane(8, 400, 665, 57);

// A fixture whose store holds `values` before the program starts.
std::unique_ptr<ProgramFixture> startedWith(const QVariantMap& values) {
    // The lambda writes each key into the default store. It captures values by copy, so the lambda
    // stays valid after this function returns.
    return std::make_unique<ProgramFixture>(QStringLiteral("COM1"), [values](sim::VirtualLine&) {
        const auto store = openSettingsStore(PortStore::DefaultKey);
        for (auto it = values.begin(); it != values.end(); ++it) {
            store->setValue(it.key(), it.value());
        }
    });
}

}  // namespace

class WindowSizeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void thePaneTakesWhatIsBeyondTheDefaultSize_data();
    void thePaneTakesWhatIsBeyondTheDefaultSize();
    void sizeAndViewAreKeptForTheNextStart();
    void unusableStoredValuesGiveTheDefaults_data();
    void unusableStoredValuesGiveTheDefaults();
};

void WindowSizeTest::thePaneTakesWhatIsBeyondTheDefaultSize_data() {
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QRect>("pane");

    QTest::newRow("default") << DefaultSize << DefaultPane;
    // adjusted moves only the bottom-right corner, so a window 300 wider gives a pane 300 wider,
    // 665 + 300 = 965.
    QTest::newRow("wider") << QSize(993, 507) << DefaultPane.adjusted(0, 0, 300, 0);
    QTest::newRow("taller") << QSize(693, 707) << DefaultPane.adjusted(0, 0, 0, 200);
    // A 1000x800 window is 307 wider and 293 taller than 693x507, and the pane grows by exactly
    // that.
    QTest::newRow("both") << QSize(1000, 800) << DefaultPane.adjusted(0, 0, 307, 293);
    // The controls would be cut off: the window keeps its default size at least.
    QTest::newRow("smaller") << QSize(500, 300) << DefaultPane;
}

void WindowSizeTest::thePaneTakesWhatIsBeyondTheDefaultSize() {
    QFETCH(QSize, asked);
    QFETCH(QRect, pane);

    ProgramFixture fixture;
    MainWindow& window = fixture.window();
    window.show();
    const auto* startButton = fixture.find<QPushButton>("startMonitorButton");
    const QRect startButtonPlace = startButton->geometry();
    window.resize(asked);
    // Events are processed so the resize is laid out before any geometry is read.
    QCoreApplication::processEvents();

    // expandedTo keeps the larger value in each dimension, so asking for 500x300 gives 693x507.
    QCOMPARE(window.size(), asked.expandedTo(DefaultSize));
    QCOMPARE(fixture.find<TrafficTextWidget>("trafficPane")->geometry(), pane);
    // The start button must not move; all the growth goes to the pane.
    QCOMPARE(startButton->geometry(), startButtonPlace);
    // The rows views stand in the same place, whichever is shown.
    fixture.find<QAction>("actionViewHex")->trigger();
    // After switching to the hex view, the widget shown instead must take the pane's geometry.
    QCOMPARE(window.monitorControls().display().shownWidget().geometry(), pane);
}

// The first fixture stores the size and view when its window closes. Its scope ends before the
// second fixture is started with the copied values.
void WindowSizeTest::sizeAndViewAreKeptForTheNextStart() {
    QVariantMap kept;
    {
        ProgramFixture fixture;
        fixture.window().show();
        fixture.window().resize(900, 650);
        fixture.find<QAction>("actionViewFrames")->trigger();
        fixture.window().close();
        for (const QString& key : {QStringLiteral("Window/Width"), QStringLiteral("Window/Height"),
                                   QStringLiteral("Window/MonitorView")}) {
            kept.insert(key, fixture.storedValue(key));
        }
    }
    QCOMPARE(kept.value(QStringLiteral("Window/Width")).toInt(), 900);
    QCOMPARE(kept.value(QStringLiteral("Window/Height")).toInt(), 650);
    QCOMPARE(kept.value(QStringLiteral("Window/MonitorView")).toString(), QStringLiteral("Frames"));

    auto fixture = startedWith(kept);
    fixture->window().show();
    QCoreApplication::processEvents();
    QCOMPARE(fixture->window().size(), QSize(900, 650));
    // The pane grows by 900 - 693 = 207 in width and 650 - 507 = 143 in height.
    QCOMPARE(fixture->find<TrafficTextWidget>("trafficPane")->geometry(),
             DefaultPane.adjusted(0, 0, 900 - 693, 650 - 507));
    QVERIFY(fixture->find<QAction>("actionViewFrames")->isChecked());
    QCOMPARE(fixture->window().monitorControls().display().view(), TrafficView::Frames);
}

void WindowSizeTest::unusableStoredValuesGiveTheDefaults_data() {
    QTest::addColumn<QVariant>("width");
    QTest::addColumn<QVariant>("height");
    QTest::addColumn<QVariant>("view");
    QTest::addColumn<QSize>("size");

    // Each row holds values that cannot be used. The view always falls back to Text, and the size
    // falls back as the last column says.
    QTest::newRow("not numbers") << QVariant("wide") << QVariant("tall") << QVariant("Columns")
                                 << DefaultSize;
    QTest::newRow("zero and negative") << QVariant(0) << QVariant(-5) << QVariant(7) << DefaultSize;
    QTest::newRow("beyond any screen")
        << QVariant(1000000) << QVariant(600) << QVariant("") << DefaultSize;
    // A width of 400 is below the layout, so only the width is raised to 693. The usable height of
    // 900 is kept.
    QTest::newRow("smaller than the layout")
        << QVariant(400) << QVariant(900) << QVariant("text") << QSize(693, 900);
}

void WindowSizeTest::unusableStoredValuesGiveTheDefaults() {
    QFETCH(QVariant, width);
    QFETCH(QVariant, height);
    QFETCH(QVariant, view);
    QFETCH(QSize, size);

    auto fixture = startedWith({{QStringLiteral("Window/Width"), width},
                                {QStringLiteral("Window/Height"), height},
                                {QStringLiteral("Window/MonitorView"), view}});
    fixture->window().show();
    QCoreApplication::processEvents();
    QCOMPARE(fixture->window().size(), size);
    QVERIFY(fixture->find<QAction>("actionViewText")->isChecked());
    QCOMPARE(fixture->window().monitorControls().display().view(), TrafficView::Text);
}

QTEST_MAIN(WindowSizeTest)
#include "tst_windowsize.moc"
