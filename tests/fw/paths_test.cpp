/*
 * Checks where the app's folders are placed according to the environment, and how AppHandle gives
 * access to the shared application state. Copies of a handle refer to the same AppContext, so a
 * change made to the context later is visible through a copy taken earlier.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "korvane/fw/app.h"

namespace korvane::fw {
namespace {

// Sets environment variables for one test and restores them afterwards.
class EnvGuard {
  public:
    void set(const char* name, const char* value) {
        // Only the first change of a name records its old value. XDG_DATA_HOME is set twice below,
        // and a second save would restore the test's own value.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvGuard() {
        for (auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

  private:
    // nullopt records that the variable was not set, which the destructor restores by unsetting
    // it, not by setting it to an empty string.
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(XdgPathResolver, FollowsTheEnvironmentOnEveryCall) {
    EnvGuard env;
    XdgPathResolver paths;
    env.set("HOME", "/home/u");
    env.set("XDG_DATA_HOME", "/x/data");
    env.set("XDG_CONFIG_HOME", "relative/config");  // not absolute: ignored
    env.set("XDG_CACHE_HOME", nullptr);
    EXPECT_EQ(*paths.data_dir(), "/x/data/com.korvane.password-manager");
    EXPECT_EQ(*paths.config_dir(), "/home/u/.config/com.korvane.password-manager");
    EXPECT_EQ(*paths.cache_dir(), "/home/u/.cache/com.korvane.password-manager");
    env.set("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(*paths.data_dir(), "/home/u/.local/share/com.korvane.password-manager");
    // Asking for a path must not create the folder.
    EXPECT_FALSE(std::filesystem::exists("/home/u/.local/share/com.korvane.password-manager"));
}

TEST(AppHandle, ReachesManagedStateAndLocale) {
    auto context = std::make_shared<AppContext>();
    context->paths = std::make_shared<FixedPathResolver>("/d", "/c", "/k");
    EXPECT_TRUE(context->states.manage(std::make_shared<int>(5)));
    // States are held by type, so a second int is refused and the 5 stays in place.
    EXPECT_FALSE(context->states.manage(std::make_shared<int>(6)));
    AppHandle app(context);
    AppHandle copy = app;
    EXPECT_EQ(*copy.state<int>(), 5);
    EXPECT_EQ(copy.state<double>(), nullptr);
    EXPECT_EQ(*copy.app_data_dir(), "/d");
    EXPECT_EQ(copy.locale(), "en-US");
    context->locale = [] { return std::string("zh-CN"); };
    EXPECT_EQ(copy.locale(), "zh-CN");
    // A handle without a context reports failure here.
    EXPECT_FALSE(AppHandle().app_data_dir());
}

}  // namespace
}  // namespace korvane::fw
