// Opens every window of the program, as the window-level tests assemble it, in a fixed state and
// writes each as a PNG, with a text of what the image cannot show (the tab order, accessible
// names, tool tips, the window's flags and parent), so that a refactoring can show that nothing
// the user meets moved:
//   kalvor-window-images DIR             writes the images into DIR
//   kalvor-window-images --compare A B   compares the images of two runs pixel by pixel
// The windows are reached by their captions and by what the program shows, never by class or
// control names, so the same source builds before and after a renaming.
#include "ProgramFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

constexpr std::uint8_t SmallMemoryType = 0x10;
constexpr std::uint8_t AutonomousType = 0x33;

void fail(const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::exit(2);
}

QSet<QWidget*> visibleWindows() {
    QSet<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            windows.insert(widget);
        }
    }
    return windows;
}

// The one window that `open` brings up.
QWidget* windowOpenedBy(const std::function<void()>& open) {
    const QSet<QWidget*> before = visibleWindows();
    open();
    QCoreApplication::processEvents();
    QSet<QWidget*> opened = visibleWindows() - before;
    if (opened.size() != 1) {
        fail(QStringLiteral("%1 windows opened where one was expected").arg(opened.size()));
    }
    return *opened.begin();
}

template <class Widget>
Widget* withText(QWidget& parent, const QString& text) {
    for (Widget* widget : parent.findChildren<Widget*>()) {
        if (widget->text() == text) {
            return widget;
        }
    }
    fail(QStringLiteral("nothing says \"%1\"").arg(text));
    return nullptr;
}

// The class Qt gives a widget, under whatever name the program's subclass has.
QString qtClassName(const QObject& object) {
    const QMetaObject* meta = object.metaObject();
    while (QByteArray(meta->className()).startsWith("kalvor::")) {
        meta = meta->superClass();
    }
    return QLatin1String(meta->className());
}

QString shownProperty(const QObject& object, const char* name) {
    const QVariant value = object.property(name);
    return value.isValid() ? QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), value.toString())
                           : QString();
}

// The window and its widgets in tab order, then the rest, without object or class names.
QString describe(QWidget& window) {
    QString text = QStringLiteral("%1 title=\"%2\" flags=%3 modal=%4 parent=%5\n")
                       .arg(qtClassName(window), window.windowTitle())
                       .arg(uint(window.windowFlags()), 0, 16)
                       .arg(window.isModal())
                       .arg(window.parentWidget() ? qtClassName(*window.parentWidget())
                                                  : QStringLiteral("none"));
    const auto line = [&window](QWidget& widget) {
        const QRect place(widget.mapTo(&window, QPoint(0, 0)), widget.size());
        return QStringLiteral("%1 %2,%3 %4x%5 focus=%6 enabled=%7 shown=%8")
                   .arg(qtClassName(widget))
                   .arg(place.x())
                   .arg(place.y())
                   .arg(place.width())
                   .arg(place.height())
                   .arg(int(widget.focusPolicy()))
                   .arg(widget.isEnabled())
                   .arg(widget.isVisibleTo(&window)) +
               shownProperty(widget, "text") + shownProperty(widget, "title") +
               QStringLiteral(" accessibleName=\"%1\" toolTip=\"%2\"\n")
                   .arg(widget.accessibleName(), widget.toolTip());
    };
    text += QStringLiteral("tab order:\n");
    for (QWidget* widget = window.nextInFocusChain(); widget != &window;
         widget = widget->nextInFocusChain()) {
        if (widget->window() == &window) {
            text += line(*widget);
        }
    }
    text += QStringLiteral("widgets:\n");
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->window() == &window) {
            text += line(*widget);
        }
    }
    return text;
}

class ImageWriter {
public:
    explicit ImageWriter(const QString& folder) : folder_(folder) {}

    void write(QWidget& window, const QString& name) {
        QCoreApplication::processEvents();
        const QString path = folder_.filePath(name + QStringLiteral(".png"));
        if (!window.grab().save(path, "PNG")) {
            fail(QStringLiteral("cannot write %1").arg(path));
        }
        QFile description(folder_.filePath(name + QStringLiteral(".txt")));
        if (!description.open(QIODevice::WriteOnly) ||
            description.write(describe(window).toUtf8()) < 0) {
            fail(QStringLiteral("cannot write %1").arg(description.fileName()));
        }
        std::printf("%s\n", qPrintable(path));
    }

    // A dialog that runs its own event loop: taken and rejected from within that loop.
    void writeModal(const std::function<void()>& open, const QString& name) {
        QTimer::singleShot(0, [this, name] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr) {
                fail(QStringLiteral("no modal window for %1").arg(name));
            }
            write(*dialog, name);
            qobject_cast<QDialog*>(dialog)->reject();
        });
        open();
    }

private:
    QDir folder_;
};

void writeImages(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        fail(QStringLiteral("cannot create %1").arg(folder));
    }
    ImageWriter images(folder);
    ProgramFixture fixture(QStringLiteral("COM1"), [](sim::VirtualLine& line) {
        line.addTerminal('G', SmallMemoryType);
        line.addTerminal('H', AutonomousType);
        line.addTerminal('K', SmallMemoryType);
    });
    QMainWindow& window = fixture.window();
    const auto action = [&window](const QString& text) { return withText<QAction>(window, text); };
    const auto button = [](QWidget& parent, const QString& text) {
        return withText<QAbstractButton>(parent, text);
    };

    window.show();
    window.activateWindow();
    // The fields as a read of the default terminal fills them.
    button(window, QStringLiteral("Читать"))->click();
    images.write(window, QStringLiteral("main-window"));

    const QList<QAction*> menus = window.menuBar()->actions();
    for (int number = 0; number < menus.size(); ++number) {
        QMenu* menu = menus[number]->menu();
        menu->popup(window.mapToGlobal(QPoint(0, 0)));
        images.write(*menu, QStringLiteral("menu-%1").arg(number + 1));
        menu->hide();
    }

    images.writeModal([&] { action(QStringLiteral("Connect To Port"))->trigger(); },
                      QStringLiteral("port-settings"));
    images.writeModal([&] { action(QStringLiteral("&About..."))->trigger(); },
                      QStringLiteral("about"));

    kalvor::ServiceView& view = fixture.window();
    const QString restartCaption = QStringLiteral("Установка исходных параметров");
    QWidget* restartWait = windowOpenedBy([&] { view.showRestartWait(restartCaption); });
    images.write(*restartWait, QStringLiteral("restart-wait"));
    view.hideRestartWait();

    QWidget* transferTest =
        windowOpenedBy([&] { button(window, QStringLiteral("Тест передачи"))->click(); });
    images.write(*transferTest, QStringLiteral("transfer-test"));
    transferTest->close();

    QWidget* memoryTest = windowOpenedBy([&] { view.showMemoryTest(); });
    images.write(*memoryTest, QStringLiteral("memory-test"));
    view.closeMemoryTest();

    QWidget* configurator =
        windowOpenedBy([&] { action(QStringLiteral("Конфигуратор"))->trigger(); });
    images.write(*configurator, QStringLiteral("configurator"));
    configurator->hide();

    QWidget* lineScan =
        windowOpenedBy([&] { action(QStringLiteral("Поиск терминалов..."))->trigger(); });
    button(*lineScan, QStringLiteral("Начать"))->click();
    images.write(*lineScan, QStringLiteral("line-scan"));
    lineScan->hide();

    // The main window once more, as the windows left it.
    images.write(window, QStringLiteral("main-window-after"));
}

// 0 when both folders hold the same images, pixel for pixel, and the same texts.
int compareImages(const QString& first, const QString& second) {
    const QDir a(first);
    const QDir b(second);
    const QStringList names = a.entryList(QDir::Files);
    if (names != b.entryList(QDir::Files)) {
        std::printf("the folders hold different files\n");
        return 1;
    }
    int differing = 0;
    for (const QString& name : names) {
        bool same = false;
        if (name.endsWith(QLatin1String(".png"))) {
            const QImage image = QImage(a.filePath(name)).convertToFormat(QImage::Format_ARGB32);
            same = !image.isNull() &&
                   image == QImage(b.filePath(name)).convertToFormat(QImage::Format_ARGB32);
        } else {
            QFile fileA(a.filePath(name));
            QFile fileB(b.filePath(name));
            same = fileA.open(QIODevice::ReadOnly) && fileB.open(QIODevice::ReadOnly) &&
                   fileA.readAll() == fileB.readAll();
        }
        std::printf("%s %s\n", same ? "same     " : "DIFFERENT", qPrintable(name));
        differing += same ? 0 : 1;
    }
    return differing == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    // A blinking cursor would make the image depend on the moment it is taken.
    QApplication::setCursorFlashTime(0);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--compare")) {
        return compareImages(arguments[2], arguments[3]);
    }
    if (arguments.size() != 2 || arguments[1].startsWith(u'-')) {
        std::fprintf(stderr, "usage: kalvor-window-images DIR | --compare DIR1 DIR2\n");
        return 2;
    }
    writeImages(arguments[1]);
    return 0;
}
