/*
 * Pins which plugin operations acl_admits accepts for which caller, and the refusal text that
 * acl_refusal builds around an operation name.
 */
#include "korvane/fw/acl.h"

#include <gtest/gtest.h>

namespace {

using korvane::fw::acl_admits;

// Both arguments count: an admitted operation is still refused when the caller is "other" or
// empty.
TEST(Acl, AdmitsExactlyTheEightPageOperationsFromMain) {
    const char* admitted[] = {
        "plugin:dialog|open",        "plugin:dialog|save",  "plugin:dialog|message",
        "plugin:fs|read_text_file",  "plugin:fs|read_file", "plugin:fs|write_file",
        "plugin:fs|write_text_file", "plugin:shell|open",
    };
    for (const char* op : admitted) {
        SCOPED_TRACE(op);
        EXPECT_TRUE(acl_admits("main", op));
        EXPECT_FALSE(acl_admits("other", op));
        EXPECT_FALSE(acl_admits("", op));
    }
}

// Names are matched whole and case-sensitively. "plugin:fs|read" is refused although it begins an
// admitted name, and so are "plugin:FS|read_file", a trailing blank and an extra "|x" part.
TEST(Acl, RefusesEverythingElseWithTheOperationName) {
    const char* refused[] = {
        "plugin:fs|size",
        "plugin:fs|remove",
        "plugin:fs|open",
        "plugin:fs|read",
        "plugin:os|locale",
        "plugin:window|create",
        "plugin:webview|internal_toggle_devtools",
        "plugin:resources|close",
        "plugin:x|y",
        "plugin:FS|read_file",
        "plugin:fs|read_file ",
        "plugin:shell|open|x",
        "plugin:",
        "plugin:window-state|save_window_state",
    };
    for (const char* op : refused) {
        SCOPED_TRACE(op);
        EXPECT_FALSE(acl_admits("main", op));
    }
    EXPECT_EQ(korvane::fw::acl_refusal("plugin:fs|size"),
              "Command plugin:fs|size not allowed by ACL");
}

}  // namespace
