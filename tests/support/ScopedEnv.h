#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace testing_support {

// Sets an environment variable (or unsets it, for null) for one scope and puts the old value
// back. POSIX only.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// The locale variables a test runs under; null leaves one unset.
struct LocaleSetting {
    const char* lcAll = nullptr;
    const char* lcMessages = nullptr;
    const char* lang = nullptr;
    const char* language = nullptr;

    // As a shell would set them, for test traces.
    std::string describe() const {
        std::string text;
        for (const auto& [name, value] : {std::pair{"LC_ALL", lcAll},
                                          {"LC_MESSAGES", lcMessages},
                                          {"LANG", lang},
                                          {"LANGUAGE", language}})
            if (value != nullptr) text += std::string(text.empty() ? "" : " ") + name + "=" + value;
        return text.empty() ? "(none)" : text;
    }
};

// Sets the four locale variables as given for one scope.
class ScopedLocale {
  public:
    explicit ScopedLocale(const LocaleSetting& setting)
        : all_("LC_ALL", setting.lcAll), messages_("LC_MESSAGES", setting.lcMessages),
          lang_("LANG", setting.lang), language_("LANGUAGE", setting.language) {}

  private:
    ScopedEnv all_;
    ScopedEnv messages_;
    ScopedEnv lang_;
    ScopedEnv language_;
};

} // namespace testing_support
