#include "engine/TextLayout.h"

#include "engine/Utf8.h"

namespace engine {

namespace {

// How many characters are measured at first when looking for a line's end; doubled while they
// all fit.
constexpr std::size_t kFirstWindow = 64;

// The bytes of the longest start of `text` that fits, measuring a window that grows until it
// holds more than fits, so that a long text costs no more than its lines.
std::size_t fitting(std::string_view text, int width, const TextLayout::Fit& fit) {
    for (std::size_t characters = kFirstWindow;; characters *= 2) {
        const std::string_view window = utf8Prefix(text, characters);
        const std::size_t fits = std::min(fit(window, width), window.size());
        if (fits < window.size() || window.size() == text.size()) return fits;
    }
}

void wrapParagraph(std::string_view rest, int width, const TextLayout::Fit& fit,
                   std::vector<std::string>& lines, std::size_t maxLines) {
    while (!rest.empty() && lines.size() < maxLines) {
        std::size_t fits = fitting(rest, width, fit);
        if (fits >= rest.size()) {
            lines.emplace_back(rest);
            return;
        }
        if (fits == 0) { // one character wider than the box: it has a line of its own
            fits = utf8Prefix(rest, 1).size();
        }
        std::size_t cut = fits;
        std::size_t next = fits;
        if (fits < rest.size() && rest[fits] != ' ') {
            const std::size_t space = rest.rfind(' ', fits);
            if (space != std::string_view::npos && space > 0) {
                cut = space;
                next = space;
            }
        }
        lines.emplace_back(rest.substr(0, cut));
        while (next < rest.size() && rest[next] == ' ')
            ++next;
        rest.remove_prefix(next);
    }
}

} // namespace

std::vector<std::string> TextLayout::lines(std::string_view text, int width, const Fit& fit,
                                           std::size_t maxLines) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (out.size() < maxLines) {
        const std::size_t end = text.find('\n', start);
        std::string_view paragraph = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
        if (width > 0 && !paragraph.empty()) {
            wrapParagraph(paragraph, width, fit, out, maxLines);
        } else {
            out.emplace_back(paragraph);
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

} // namespace engine
