/*
 * Builds the generated context on a helper thread with a stack of fixed size, and turns the
 * system's language list into a locale and preferred languages. The ContextJob lives on the
 * waiting caller's stack and carries the maker in and the context or failure text out. If no
 * context comes back, the process ends.
 */
#include <glib.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "korvane/fw/builder.h"
#include "korvane/fw/locale.h"

namespace korvane::fw {

namespace {

// 8 * 1024 * 1024 bytes, the 8 MiB named in the failure text.
constexpr std::size_t kContextStack = 8388608;

struct ContextJob {
    std::function<GeneratedContext()> make;
    std::optional<GeneratedContext> result;
    std::string failure;
};

void* build_context(void* arg) {
    // Named from inside, before any work: named by its creator, the thread could start
    // building under the creator's name. Linux limits thread names to 15 bytes.
    pthread_setname_np(pthread_self(), "korvane-context");
    auto* job = static_cast<ContextJob*>(arg);
    // An exception that left the thread's start function would end the process without this
    // message, so it is turned into text for the caller.
    try {
        job->result = job->make();
    } catch (const std::exception& e) {
        job->failure = e.what();
    } catch (...) {
        job->failure = "unknown error";
    }
    return nullptr;
}

[[noreturn]] void fatal(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    std::exit(101);
}

std::vector<std::string> language_names() {
    std::vector<std::string> names;
    // The list belongs to GLib and ends with a null pointer, so the names are copied out.
    for (const char* const* p = g_get_language_names(); *p != nullptr; ++p) names.emplace_back(*p);
    return names;
}

}  // namespace

GeneratedContext build_context_on_thread(std::function<GeneratedContext()> make) {
    ContextJob job{std::move(make), std::nullopt, {}};
    pthread_attr_t attr;
    pthread_t thread;
    if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, kContextStack) != 0 ||
        pthread_create(&thread, &attr, build_context, &job) != 0) {
        fatal("unable to create thread with 8MiB stack");
    }
    pthread_attr_destroy(&attr);
    // Joining keeps the job alive while the thread uses it, and makes its fields readable
    // afterwards without a lock.
    pthread_join(thread, nullptr);
    // An empty result means build_context caught an exception. fatal() does not return, so the
    // line below can rely on a value.
    if (!job.result) fatal("korvane: the generated context failed during creation: " + job.failure);
    return std::move(*job.result);
}

std::string system_locale() { return locale_from_language_names(language_names()); }

std::vector<std::string> system_preferred_languages() {
    return preferred_languages_from(language_names());
}

}  // namespace korvane::fw
