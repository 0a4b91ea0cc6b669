// The plugin libgsttavrin.so: one element, tavrinsrc.
#include <gst/gst.h>

#include "tavrin_src.h"

namespace {

gboolean initialisePlugin(GstPlugin* plugin) {
    // Sets up the debug category that the element's other files declare extern, before the element
    // is registered.
    GST_DEBUG_CATEGORY_INIT(gst_tavrin_src_debug, "tavrinsrc", 0, "Tavrin camera source");
    // Rank none: the element is used only when named in a pipeline.
    return gst_element_register(plugin, "tavrinsrc", GST_RANK_NONE, GST_TYPE_TAVRIN_SRC);
}

}  // namespace

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, tavrin,
                  "Tavrin 730QV camera source, through the Tavrin SDK", initialisePlugin,
                  TAVRIN_PLUGIN_VERSION, "Proprietary", "TavrinSdk", "TavrinSdk_USB3_730QV")
