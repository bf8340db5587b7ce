/*
 * Shows file choosers and message boxes with GTK and hands links to the desktop's URI handler
 * through GIO. Each request returns at once: its callback is moved into a heap-allocated job that
 * travels as the signal's or async call's user data. When the user or GIO answers, the matching
 * handler moves the callback out, frees the job and only then calls it. File dialogs answer with a
 * path or null, message boxes with a boolean, launches with an error text that is empty on
 * success.
 */
#include <gtk/gtk.h>

#include <string>

#include "gtk_util.h"
#include "korvane/fw/policy.h"

namespace korvane::fw::detail {

namespace {

// GTK patterns are case-sensitive; "*.[cC][sS][vV]" matches every spelling of ".csv".
std::string case_insensitive_pattern(const std::string& ext) {
    // For "mp3" the result is "*.[mM][pP]3": a character whose two ASCII cases are equal, such as
    // a digit or a byte of a UTF-8 sequence, is copied unbracketed.
    std::string pattern = "*.";
    for (char c : ext) {
        const char lo = static_cast<char>(g_ascii_tolower(c));
        const char up = static_cast<char>(g_ascii_toupper(c));
        if (lo != up) {
            pattern += '[';
            pattern += lo;
            pattern += up;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

// Owns the reference returned by gtk_file_chooser_native_new. A native chooser is not a widget, so
// no toplevel list keeps it alive while it is open.
struct FileJob {
    GtkFileChooserNative* chooser;
    DialogDone done;
};

void on_file_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* job = static_cast<FileJob*>(data);
    // Stays null when the user cancels or closes the chooser, and also when the choice has no
    // local filename.
    nlohmann::json answer = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        GString_ name(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
        if (name) answer = std::string(name.get());
    }
    // Taken out first because the job is deleted before the call; the callback can then start
    // another dialog with nothing of this one left.
    DialogDone done = std::move(job->done);
    g_object_unref(job->chooser);
    delete job;
    done(std::move(answer));
}

struct MessageJob {
    DialogDone done;
};

// Only the OK button gives true. Cancel, Escape and closing the box arrive as other response codes
// and give false.
void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* job = static_cast<MessageJob*>(data);
    DialogDone done = std::move(job->done);
    delete job;
    gtk_widget_destroy(GTK_WIDGET(dialog));
    done(response == GTK_RESPONSE_OK);
}

// Keeps pointers to the caller's window pointer and language, reading both anew for each dialog,
// so later changes take effect. Both variables must outlive this object.
class GtkDialogs final : public DialogProvider {
public:
    GtkDialogs(GtkWindow** parent, const std::string* language)
        : parent_(parent), language_(language) {}

    void show(const DialogRequest& req, DialogDone done) override {
        if (req.kind == DialogKind::kMessage) {
            show_message(req, std::move(done));
        } else {
            show_file(req, std::move(done));
        }
    }

private:
    void show_file(const DialogRequest& req, DialogDone done) {
        const bool save = req.kind == DialogKind::kSave;
        GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
            req.title ? req.title->c_str() : nullptr, *parent_,
            save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
        GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
        for (const auto& f : req.filters) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, f.name.c_str());
            for (const auto& ext : f.extensions) {
                gtk_file_filter_add_pattern(filter, case_insensitive_pattern(ext).c_str());
            }
            gtk_file_chooser_add_filter(fc, filter);
        }
        if (save) {
            gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
            if (req.default_path) {
                const std::string& p = *req.default_path;
                // When saving, "/home/u/a.csv" opens folder "/home/u" with "a.csv" filled in,
                // while a relative path is used whole as the suggested name.
                if (g_path_is_absolute(p.c_str())) {
                    GString_ dir(g_path_get_dirname(p.c_str()));
                    GString_ base(g_path_get_basename(p.c_str()));
                    gtk_file_chooser_set_current_folder(fc, dir.get());
                    gtk_file_chooser_set_current_name(fc, base.get());
                } else {
                    gtk_file_chooser_set_current_name(fc, p.c_str());
                }
            }
        } else if (req.default_path && g_path_is_absolute(req.default_path->c_str())) {
            gtk_file_chooser_set_current_folder(fc, req.default_path->c_str());
        }
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
        // From here on_file_response owns the job and frees it.
        auto* job = new FileJob{chooser, std::move(done)};
        g_signal_connect(chooser, "response", G_CALLBACK(on_file_response), job);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    }

    void show_message(const DialogRequest& req, DialogDone done) {
        const GtkMessageType type = req.message_kind == MessageKind::kWarning ? GTK_MESSAGE_WARNING
                                    : req.message_kind == MessageKind::kError ? GTK_MESSAGE_ERROR
                                                                              : GTK_MESSAGE_INFO;
        // The page's text is never a format string.
        // Buttons of our own, so they speak the page's language rather than the toolkit's.
        const WindowTexts& texts = window_texts(*language_);
        GtkWidget* dialog = gtk_message_dialog_new(
            *parent_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
            type, GTK_BUTTONS_NONE, "%s", req.message.c_str());
        if (req.ok_cancel) {
            // The copy supplies the terminating zero that GTK needs and a string_view does not
            // promise; it lives until the call ends.
            gtk_dialog_add_button(GTK_DIALOG(dialog), std::string(texts.cancel).c_str(), GTK_RESPONSE_CANCEL);
        }
        gtk_dialog_add_button(GTK_DIALOG(dialog), std::string(texts.ok).c_str(), GTK_RESPONSE_OK);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        gtk_window_set_title(GTK_WINDOW(dialog), req.title ? req.title->c_str() : "Korvane");
        auto* job = new MessageJob{std::move(done)};
        g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), job);
        gtk_widget_show(dialog);
    }

    GtkWindow** parent_;
    const std::string* language_;
};

struct LaunchJob {
    std::function<void(std::string)> done;
};

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
    auto* job = static_cast<LaunchJob*>(data);
    GError* error = nullptr;
    std::string reason;
    // The finish call must be given this result to learn the outcome; on success `reason` stays
    // empty, which the launcher's contract reads as success.
    if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
        reason = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
    }
    auto done = std::move(job->done);
    delete job;
    done(std::move(reason));
}

// Stateless: everything a launch needs later is in its LaunchJob, which on_launched deletes, so
// several launches may be pending together.
class GioLauncher final : public UrlLauncher {
public:
    void open(const std::string& url, std::function<void(std::string error)> done) override {
        // No shell and no command line: GIO hands the URI to the registered handler.
        g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, on_launched,
                                                new LaunchJob{std::move(done)});
    }
};

}  // namespace

std::shared_ptr<DialogProvider> make_gtk_dialogs(GtkWindow** parent, const std::string* language) {
    return std::make_shared<GtkDialogs>(parent, language);
}

std::shared_ptr<UrlLauncher> make_gio_launcher() { return std::make_shared<GioLauncher>(); }

}  // namespace korvane::fw::detail
