#include "korvane/fw/acl.h"

#include <algorithm>
#include <iterator>

namespace korvane::fw {

namespace {

// Only what the page uses: dialogs, whole-file access to picked paths, checked link opening.
constexpr std::string_view kAdmitted[] = {
    "plugin:dialog|open",        "plugin:dialog|save",      "plugin:dialog|message",
    "plugin:fs|read_text_file",  "plugin:fs|read_file",     "plugin:fs|write_file",
    "plugin:fs|write_text_file", "plugin:shell|open",
};

}  // namespace

bool acl_admits(std::string_view window, std::string_view op) {
    return window == kMainWindow &&
           std::find(std::begin(kAdmitted), std::end(kAdmitted), op) != std::end(kAdmitted);
}

std::string acl_refusal(std::string_view op) {
    return "Command " + std::string(op) + " not allowed by ACL";
}

}  // namespace korvane::fw
