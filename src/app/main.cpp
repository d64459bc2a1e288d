#include "app/AppDelegate.h"
#include "app/PrintCommand.h"
#include "engine/CommandLine.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = engine::commandLineArguments(argc, argv);
    if (!arguments.empty() && arguments.front() == "--print") return runPrintCommand(arguments);
    // Any other argument is a file to take in: the file manager's "Open with" names them.
    AppDelegate app;
    app.setFilesToOpen(arguments);
    return engine::Application::getInstance()->run();
}
