#include <QCoreApplication>

int runTerminalTests(int argc, char** argv);
int runLineTests(int argc, char** argv);

// The simulator's test classes share one binary: the terminal model, then the line.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int failures = runTerminalTests(argc, argv);
    failures += runLineTests(argc, argv);
    return failures;
}
