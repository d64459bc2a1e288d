/*
 * Answers the engine's platform queries from public fields and records message boxes, opened links
 * and clipboard text so tests can check them.
 */
#pragma once

#include "engine/Platform.h"

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A platform with fixed answers; installs itself for its lifetime.
class FakePlatform : public engine::Platform {
  public:
    explicit FakePlatform(std::vector<std::string> locales = {"en_US"}) : locales_(std::move(locales)) {
        // The platform installed before is kept and put back by the destructor, so nested fakes
        // must end in reverse order of creation.
        previous_ = engine::getPlatform();
        engine::setPlatform(this);
    }
    ~FakePlatform() override { engine::setPlatform(previous_); }

    // Later calls of preferredLocales return the new list.
    void setLocales(std::vector<std::string> locales) { locales_ = std::move(locales); }
    std::string writablePath() override { return writable; }
    std::vector<std::string> preferredLocales() override { return locales_; }
    void showMessageBox(const std::string& text, const std::string& title) override {
        messages.emplace_back(title, text);
    }
    // Every link counts as opened.
    bool openURL(const std::string& url) override {
        urls.push_back(url);
        return true;
    }
    float dpi() override { return dpiValue; }
    bool setClipboardText(const std::string& text) override {
        clipboard = text;
        return true;
    }

    engine::FontFile textFontFile() override { return textFont; }

    // Empty unless a test sets it.
    std::string writable;
    float dpiValue = 96.0f;
    engine::FontFile textFont;
    std::vector<std::pair<std::string, std::string>> messages; // (title, text)
    std::vector<std::string> urls;
    std::string clipboard;

  private:
    std::vector<std::string> locales_;
    engine::Platform* previous_ = nullptr;
};

} // namespace testing_support
