/*
 * Runs the print command with no window. Arguments are parsed first, then the shared program file
 * is read, and only if it is accepted is an offscreen engine started, rendered into PDF bytes and
 * written to the output path. Any failure becomes one line on standard error through fail, with 2
 * for bad arguments and 1 otherwise. OffscreenEngine brings up SDL and a headless view in its
 * constructor and takes them down in its destructor, so every return after it is built ends with
 * the engine torn down.
 */
#include "app/PrintCommand.h"

#include "app/Console.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/GLView.h"
#include "engine/Platform.h"
#include "engine/sdl/GLViewImpl.h"
#include "engine/sdl/SdlPlatform.h"
#include "print/ProgramPrint.h"
#include "save/SharedProgramFile.h"

#include <SDL.h>
#include <cstdio>

using namespace engine;

namespace {

// Shown after argument errors, with status 2.
const char* const kUsage = "usage: kestrel-cards --print FILE.kcards OUT.pdf [--target jam|latte]";

// Flushes so the line appears even when the process ends right after. It returns the status so
// that callers can write return fail(...).
int fail(const std::string& line, int status = 1) {
    std::fprintf(stderr, "kestrel-cards: %s\n", line.c_str());
    std::fflush(stderr);
    return status;
}

// Turns a read refusal into the words after the file name. The newer-version case names the
// highest format version this build reads.
std::string reason(SharedProgramFile::Refusal refusal) {
    switch (refusal) {
    case SharedProgramFile::Refusal::missing:
        return "no such file";
    case SharedProgramFile::Refusal::notPlainFile:
        return "not a plain file (links are not followed)";
    case SharedProgramFile::Refusal::tooLarge:
        return "too large for a shared program";
    case SharedProgramFile::Refusal::unreadable:
        return "cannot be read";
    case SharedProgramFile::Refusal::damaged:
        return "not a Kestrel Cards program, or damaged";
    case SharedProgramFile::Refusal::newerVersion:
        return "made by a newer Kestrel Cards (format version above " +
               std::to_string(SharedProgramFile::kFormatVersion) + "); update the app";
    case SharedProgramFile::Refusal::none:
        break;
    }
    // Reached for none, or a value outside the listed cases.
    return "cannot be read";
}

// The engine without a window: SDL's dummy video driver and the software renderer, the design
// resolution and content scale of the app, so that cards are drawn as the field draws them.
class OffscreenEngine {
  public:
    // The hints must be set before SDL_Init or SDL ignores them. If SDL_Init fails, started_ and
    // ready_ both stay false; if the headless view fails, only ready_ does.
    OffscreenEngine() {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
        started_ = true;
        setPlatform(&platform_);
        Director* director = Director::getInstance();
        GLViewImpl* view = GLViewImpl::createHeadless(1024, 768);
        if (view == nullptr) return;
        director->setOpenGLView(view);
        view->setDesignResolutionSize(1024, 768, ResolutionPolicy::SHOW_ALL);
        director->setContentScaleFactor(2.0f);
        ready_ = true;
    }
    // Undoes the constructor in the reverse order. SDL_Quit runs only when SDL_Init had succeeded,
    // even when the view was never made.
    ~OffscreenEngine() {
        Director::getInstance()->reset();
        setPlatform(nullptr);
        if (started_) SDL_Quit();
    }
    // A copy would run the destructor twice and quit SDL twice.
    OffscreenEngine(const OffscreenEngine&) = delete;
    OffscreenEngine& operator=(const OffscreenEngine&) = delete;
    bool ready() const { return ready_; }

  private:
    SdlPlatform platform_;
    bool started_ = false;
    bool ready_ = false;
};

} // namespace

// arguments[0] is "--print", as main checks, so parsing starts at 1. A trailing "--target" with no
// value falls through to the file list, so "--print a b --target" gives three files and the usage
// line. A target of -1 means the file's own target; jam is 0 and latte is 1.
int runPrintCommand(const std::vector<std::string>& arguments) {
    attachParentConsole();
    std::vector<std::string> files;
    int target = -1;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--target" && i + 1 < arguments.size()) {
            const std::string& name = arguments[++i];
            if (name != "jam" && name != "latte")
                return fail("unknown target \"" + name + "\"; " + kUsage, 2);
            target = name == "jam" ? 0 : 1;
        } else {
            files.push_back(arguments[i]);
        }
    }
    // Needs exactly an input and an output, in that order, wherever "--target" sits among them.
    if (files.size() != 2) return fail(kUsage, 2);
    const std::string& in = files[0];
    const std::string& out = files[1];

    // The file is read before the engine starts, so a refused file never touches SDL.
    const SharedProgramFile::ReadResult read = SharedProgramFile::readFile(in);
    if (read.refusal != SharedProgramFile::Refusal::none) return fail(in + ": " + reason(read.refusal));
    // Lives to the end of the function: its destructor runs after the write, or after any failure
    // that follows.
    OffscreenEngine engine;
    // SDL's last error text explains the failure of SDL_Init or of the view.
    if (!engine.ready()) return fail(std::string("cannot draw the cards: ") + SDL_GetError());
    std::string pdf;
    std::string error;
    // A target named on the command line wins; otherwise the program is printed for the target
    // stored with it.
    if (!ProgramPrint::pdf(ProgramPrint::content(read.program, target >= 0 ? target : read.program.target),
                           pdf, error))
        return fail(in + ": " + error);
    if (!FileUtils::getInstance()->writeStringToFile(pdf, out)) return fail(out + ": cannot be written");
    return 0;
}
