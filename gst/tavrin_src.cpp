/*
 * Builds the tavrinsrc element type as a live GstPushSrc subclass, and keeps no camera logic of
 * its own. Instance init creates a TavrinSource, finalize deletes it, and every GObject,
 * GstBaseSrc and GstPushSrc callback in between forwards to it through sourceOf. Property ids
 * split into two fixed ones, camera and stats, and a run of camera settings from
 * kFirstSettingProperty upward that settingForProperty maps back to a CameraSetting.
 */
#include "tavrin_src.h"

#include "camera_settings.h"
#include "frame_format.h"
#include "tavrin_source.h"

GST_DEBUG_CATEGORY(gst_tavrin_src_debug);
#define GST_CAT_DEFAULT gst_tavrin_src_debug

using tavrin::gstreamer::CameraSetting;
using tavrin::gstreamer::TavrinSource;

// source is owned by the instance: created in gst_tavrin_src_init and deleted in finalize, so
// every callback below can reach it.
struct _GstTavrinSrc {
    GstPushSrc parent;
    TavrinSource* source;
};

G_DEFINE_TYPE(GstTavrinSrc, gst_tavrin_src, GST_TYPE_PUSH_SRC)

namespace {

// GObject reserves id 0, so the ids start at 1; setting ids are kFirstSettingProperty plus an
// offset, so a new fixed property must be added before kFirstSettingProperty.
enum Property : guint {
    kPropertyCamera = 1,
    kPropertyStats,
    kFirstSettingProperty,
};

// The SDK names at most this many cameras.
constexpr int kCameraNumbers = TAVRIN_NAME_LIST_ENTRIES;

// Dereferences without a check; it is only valid between instance init and finalize.
TavrinSource& sourceOf(gpointer element) {
    return *GST_TAVRIN_SRC(element)->source;
}

void setProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
    if (id == kPropertyCamera) {
        sourceOf(object).setCameraNumber(g_value_get_int(value));
        return;
    }
    // Ids that are neither fixed nor a known setting give null here and fall through to GObject's
    // invalid-id warning.
    const CameraSetting* setting = tavrin::gstreamer::settingForProperty(id, kFirstSettingProperty);
    if (setting == nullptr) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        return;
    }
    sourceOf(object).setSetting(*setting, tavrin::gstreamer::settingFromValue(*setting, value));
}

void getProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
    if (id == kPropertyCamera) {
        g_value_set_int(value, sourceOf(object).cameraNumber());
        return;
    }
    if (id == kPropertyStats) {
        // take_boxed hands the GstStructure that stats() returns to the GValue, so it is neither
        // copied nor unreffed here.
        g_value_take_boxed(value, sourceOf(object).stats());
        return;
    }
    const CameraSetting* setting = tavrin::gstreamer::settingForProperty(id, kFirstSettingProperty);
    if (setting == nullptr) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        return;
    }
    tavrin::gstreamer::settingToValue(*setting, sourceOf(object).setting(*setting), value);
}

void finalize(GObject* object) {
    // The source goes before chaining up, while the parent's part of the instance is still intact
    // for its destructor.
    delete GST_TAVRIN_SRC(object)->source;
    G_OBJECT_CLASS(gst_tavrin_src_parent_class)->finalize(object);
}

gboolean start(GstBaseSrc* element) {
    return sourceOf(element).start();
}

gboolean stop(GstBaseSrc* element) {
    return sourceOf(element).stop();
}

GstCaps* getCaps(GstBaseSrc* element, GstCaps* filter) {
    return sourceOf(element).caps(filter);
}

gboolean setCaps(GstBaseSrc* element, GstCaps* caps) {
    return sourceOf(element).setCaps(caps);
}

gboolean decideAllocation(GstBaseSrc* element, GstQuery* query) {
    return sourceOf(element).decideAllocation(query);
}

// TavrinSource's unlock and unlock_stop return nothing, so both always report success to
// GstBaseSrc.
gboolean unlock(GstBaseSrc* element) {
    sourceOf(element).unlock();
    return TRUE;
}

gboolean unlockStop(GstBaseSrc* element) {
    sourceOf(element).unlockStop();
    return TRUE;
}

gboolean query(GstBaseSrc* element, GstQuery* query) {
    // Only the latency query reaches the source; every other query keeps GstBaseSrc's default
    // answer.
    if (GST_QUERY_TYPE(query) == GST_QUERY_LATENCY) {
        return sourceOf(element).queryLatency(query);
    }
    return GST_BASE_SRC_CLASS(gst_tavrin_src_parent_class)->query(element, query);
}

GstFlowReturn create(GstPushSrc* element, GstBuffer** buffer) {
    return sourceOf(element).create(buffer);
}

void installProperties(GObjectClass* objectClass) {
    // GST_PARAM_MUTABLE_READY lets the camera number change only in NULL or READY, before start
    // opens a session.
    g_object_class_install_property(
        objectClass, kPropertyCamera,
        g_param_spec_int("camera", "Camera number",
                         "Camera number among the cameras found, 0 to 9: 0 is the first "
                         "(Tavrin730QV_01), 1 the second (Tavrin730QV_02)",
                         0, kCameraNumbers - 1, 0,
                         static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                                  GST_PARAM_MUTABLE_READY)));
    g_object_class_install_property(
        objectClass, kPropertyStats,
        g_param_spec_boxed("stats", "Frame counts",
                           "Frames of the current or last stream: announced by the SDK, copied "
                           "into buffers, missed (replaced by a newer frame before the copy, or "
                           "while paused), dropped (no free buffer, or a full queue) and pushed "
                           "downstream; counts of frames (read-only)",
                           GST_TYPE_STRUCTURE,
                           static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS)));
    // Installs the setting properties from kFirstSettingProperty upward, the same ids setProperty
    // and getProperty look up.
    tavrin::gstreamer::installCameraSettings(objectClass, kFirstSettingProperty);
}

}  // namespace

static void gst_tavrin_src_class_init(GstTavrinSrcClass* klass) {
    auto* objectClass = G_OBJECT_CLASS(klass);
    objectClass->set_property = setProperty;
    objectClass->get_property = getProperty;
    objectClass->finalize = finalize;
    installProperties(objectClass);

    auto* elementClass = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(
        elementClass, "Tavrin camera source", "Source/Video/Hardware",
        "Live frames of a Tavrin 730QV USB 3.0 camera, 656 x 494 at 146.5 frames per second; "
        "the colour mode follows the caps downstream accepts",
        "Tavrin SDK");
    GstCaps* caps = tavrin::gstreamer::templateCaps();
    gst_element_class_add_pad_template(
        elementClass, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
    // gst_pad_template_new takes its own reference on the caps, so this one is released.
    gst_caps_unref(caps);

    auto* baseClass = GST_BASE_SRC_CLASS(klass);
    baseClass->start = start;
    baseClass->stop = stop;
    baseClass->get_caps = getCaps;
    baseClass->set_caps = setCaps;
    baseClass->decide_allocation = decideAllocation;
    baseClass->unlock = unlock;
    baseClass->unlock_stop = unlockStop;
    baseClass->query = query;
    GST_PUSH_SRC_CLASS(klass)->create = create;
}

static void gst_tavrin_src_init(GstTavrinSrc* self) {
    // Being live makes GstBaseSrc call create only in PLAYING, and the time format gives buffers
    // timestamps in nanoseconds.
    gst_base_src_set_live(GST_BASE_SRC(self), TRUE);
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_TIME);
    self->source = new TavrinSource(GST_BASE_SRC(self));
}
