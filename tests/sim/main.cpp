#include <QCoreApplication>

int runTerminalTests(int argc, char** argv);
int runLineTests(int argc, char** argv);
int runOptionTests(int argc, char** argv);

// The simulator's test classes share one binary: the terminal model, the line, then
// kalvor-sim's command line.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int failures = runTerminalTests(argc, argv);
    failures += runLineTests(argc, argv);
    failures += runOptionTests(argc, argv);
    return failures;
}
