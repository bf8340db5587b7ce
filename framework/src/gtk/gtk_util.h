#pragma once
// Ownership helpers for GLib objects, internal to the GTK layer.

#include <glib-object.h>

#include <memory>
#include <string>

#include "korvane/fw/dialog.h"
#include "korvane/fw/shell.h"

typedef struct _GtkWindow GtkWindow;

namespace korvane::fw::detail {

struct GObjectUnref {
    void operator()(gpointer p) const {
        if (p != nullptr) g_object_unref(p);
    }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, GFree>;

// Native dialogs for the window `parent` (GtkFileChooserNative, GtkMessageDialog). Message
// boxes name their buttons in `*language`, the page's language (see window_texts).
std::shared_ptr<DialogProvider> make_gtk_dialogs(GtkWindow** parent, const std::string* language);
// Opens URLs with the desktop's default handler through GIO.
std::shared_ptr<UrlLauncher> make_gio_launcher();

}  // namespace korvane::fw::detail
