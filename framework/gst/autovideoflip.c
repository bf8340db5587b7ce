/* A GStreamer plug-in the window brings along for WebKit's recorder.
 *
 * WebKitGTK 2.50 builds its recorder's encoding chain with an "autovideoflip" element, which
 * GStreamer ships only from 1.24 on. On 1.22 (Debian 12) the element is missing, the chain
 * inside the encoder is never linked, and every MediaRecorder recording ends with no data.
 * This plug-in supplies the element there: a bin around "videoflip" with the same
 * "video-direction" property. Where GStreamer has its own autovideoflip, it registers
 * nothing. */
#include <gst/gst.h>
#include <gst/video/video.h>

typedef struct {
    GstBin parent;
    GstElement *flip; /* NULL when videoflip is missing: the bin then passes frames on */
} KorvaneVideoFlip;

typedef struct {
    GstBinClass parent;
} KorvaneVideoFlipClass;

G_DEFINE_TYPE(KorvaneVideoFlip, korvane_video_flip, GST_TYPE_BIN)

enum { PROP_0, PROP_VIDEO_DIRECTION };

static void korvane_video_flip_set_property(GObject *object, guint id, const GValue *value,
                                            GParamSpec *pspec) {
    KorvaneVideoFlip *self = (KorvaneVideoFlip *)object;
    if (id != PROP_VIDEO_DIRECTION) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        return;
    }
    if (self->flip != NULL) g_object_set_property(G_OBJECT(self->flip), "video-direction", value);
}

static void korvane_video_flip_get_property(GObject *object, guint id, GValue *value,
                                            GParamSpec *pspec) {
    KorvaneVideoFlip *self = (KorvaneVideoFlip *)object;
    if (id != PROP_VIDEO_DIRECTION) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        return;
    }
    if (self->flip != NULL) {
        g_object_get_property(G_OBJECT(self->flip), "video-direction", value);
    } else {
        g_value_set_enum(value, GST_VIDEO_ORIENTATION_IDENTITY);
    }
}

static void korvane_video_flip_init(KorvaneVideoFlip *self) {
    self->flip = gst_element_factory_make("videoflip", NULL);
    GstElement *inner = self->flip != NULL ? self->flip : gst_element_factory_make("identity", NULL);
    if (inner == NULL) return;
    gst_bin_add(GST_BIN(self), inner);
    GstPad *sink = gst_element_get_static_pad(inner, "sink");
    GstPad *src = gst_element_get_static_pad(inner, "src");
    gst_element_add_pad(GST_ELEMENT(self), gst_ghost_pad_new("sink", sink));
    gst_element_add_pad(GST_ELEMENT(self), gst_ghost_pad_new("src", src));
    gst_object_unref(sink);
    gst_object_unref(src);
}

static GstStaticPadTemplate sink_template =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw(ANY)"));
static GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw(ANY)"));

static void korvane_video_flip_class_init(KorvaneVideoFlipClass *klass) {
    GObjectClass *object_class = G_OBJECT_CLASS(klass);
    object_class->set_property = korvane_video_flip_set_property;
    object_class->get_property = korvane_video_flip_get_property;
    g_object_class_install_property(
        object_class, PROP_VIDEO_DIRECTION,
        g_param_spec_enum("video-direction", "Video direction", "Rotation and flipping",
                          GST_TYPE_VIDEO_ORIENTATION_METHOD, GST_VIDEO_ORIENTATION_IDENTITY,
                          G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS));
    GstElementClass *element_class = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(element_class, "Video flip", "Filter/Effect/Video",
                                          "Flips and rotates video frames", "Korvane");
}

static gboolean plugin_init(GstPlugin *plugin) {
    /* GStreamer 1.24 and later have the element themselves. */
    guint major = 0, minor = 0, micro = 0, nano = 0;
    gst_version(&major, &minor, &micro, &nano);
    if (major > 1 || (major == 1 && minor >= 24)) return TRUE;
    return gst_element_register(plugin, "autovideoflip", GST_RANK_NONE, korvane_video_flip_get_type());
}

#define PACKAGE "korvane"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, korvanemedia,
                  "Elements the Korvane window needs from GStreamer", plugin_init, "2.0.11", "unknown",
                  "korvane", "korvane")
