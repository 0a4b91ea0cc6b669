// The tavrinsrc element: a live push source of a Tavrin 730QV camera's
// frames, through the SDK's public interface.
#pragma once

#include <gst/base/gstpushsrc.h>

G_BEGIN_DECLS

#define GST_TYPE_TAVRIN_SRC (gst_tavrin_src_get_type())
G_DECLARE_FINAL_TYPE(GstTavrinSrc, gst_tavrin_src, GST, TAVRIN_SRC, GstPushSrc)

GST_DEBUG_CATEGORY_EXTERN(gst_tavrin_src_debug);

G_END_DECLS
