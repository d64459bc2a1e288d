// Drops files on a window as a file manager does, by the XDND protocol:
//   x11_drop_files <window id> <x> <y> <file>...
// (x and y in the window's pixels). Offers the files as a text/uri-list, answers the window's
// request for it, and exits 0 once the window says that the drop is finished.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <time.h>

namespace {

// Shared connection that main opens before anything else; atom, sendMessage and the event loop all
// go through it, so none of them may run before XOpenDisplay succeeds.
Display* display = nullptr;

// Passing False for only-if-exists makes the server create the atom when no client has named it
// yet, so the XDND names resolve even on a display where no drag has happened.
Atom atom(const char* name) {
    return XInternAtom(display, name, False);
}

// Every XDND client message carries the source window in data.l[0]; the four other longs depend on
// the message type. An empty event mask sends the event straight to the client that created the
// target window, and the flush pushes it out at once, because main then polls instead of blocking
// in Xlib.
void sendMessage(Window target, Window source, Atom type, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

std::string uri(const std::string& path) {
    std::string out = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            char escaped[4];
            // Four chars hold the three of "%XX" plus the terminator.
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            out += escaped;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: x11_drop_files <window> <x> <y> <file>...\n");
        return 2;
    }
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    // Base 0 accepts a hexadecimal id such as xwininfo prints as well as a decimal one; text that
    // is not a number yields window 0.
    const Window target = std::strtoul(argv[1], nullptr, 0);
    std::string list;
    // text/uri-list ends every entry with CRLF, including the last.
    for (int i = 4; i < argc; ++i)
        list += uri(argv[i]) + "\r\n";

    const Window root = DefaultRootWindow(display);
    // A 1×1 window that is never mapped; it only names the drag source and owns the selection.
    const Window source = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = atom("XdndSelection");
    const Atom uriList = atom("text/uri-list");
    // Ownership must be taken before XdndEnter, so that the target's conversion request comes to
    // this process.
    XSetSelectionOwner(display, selection, source, CurrentTime);

    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    // XdndPosition wants root coordinates, so the window-relative point is translated; the child
    // it reports is not used.
    XTranslateCoordinates(display, target, root, std::atoi(argv[2]), std::atoi(argv[3]), &rootX, &rootY,
                          &child);

    // l1 puts protocol version 5 in the top byte, with bit 0 clear to say the types follow in l2
    // to l4; only text/uri-list is offered.
    sendMessage(target, source, atom("XdndEnter"), 5L << 24, static_cast<long>(uriList), 0, 0);
    // Root x goes in the high 16 bits and y in the low: (100, 50) packs as 0x00640032. The
    // requested action, copy, goes in l4.
    sendMessage(target, source, atom("XdndPosition"), 0, (static_cast<long>(rootX) << 16) | rootY,
                CurrentTime, static_cast<long>(atom("XdndActionCopy")));

    const std::time_t deadline = std::time(nullptr) + 20;
    bool dropped = false;
    while (std::time(nullptr) < deadline) {
        // Polling every 10 ms instead of blocking in XNextEvent lets the 20 s deadline end the
        // wait.
        if (!XPending(display)) {
            struct timespec pause {
                0, 10 * 1000 * 1000
            };
            nanosleep(&pause, nullptr);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.message_type == atom("XdndStatus")) {
            // Bit 0 of l[1] is the target's accept flag. The first accepting status sends the
            // drop, and statuses that come after it are ignored; a refusal before the drop ends
            // with status 1.
            if (!dropped && (event.xclient.data.l[1] & 1)) {
                dropped = true;
                sendMessage(target, source, atom("XdndDrop"), 0, CurrentTime, 0, 0);
            } else if (!dropped) {
                std::fprintf(stderr, "the window does not take the drop\n");
                return 1;
            }
        } else if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = display;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            // A reply with property None refuses any target other than text/uri-list.
            reply.xselection.property = None;
            if (request.target == uriList) {
                // Writes the whole list as 8-bit data into the property the requestor named, then
                // tells it where the data is.
                XChangeProperty(display, request.requestor, request.property, uriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list.data()),
                                static_cast<int>(list.size()));
                reply.xselection.property = request.property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (event.type == ClientMessage && event.xclient.message_type == atom("XdndFinished")) {
            // XdndFinished ends with success whatever its accept flag says.
            XCloseDisplay(display);
            return 0;
        }
    }
    std::fprintf(stderr, "the window never finished the drop\n");
    return 1;
}
