#include "tavrin_source.h"

#include "sdk_errors.h"

GST_DEBUG_CATEGORY_EXTERN(gst_tavrin_src_debug);
#define GST_CAT_DEFAULT gst_tavrin_src_debug

namespace tavrin::gstreamer {

namespace {

// Frames copied and not pushed yet; more are let go, oldest first.
constexpr size_t kQueueCapacity = 4;
// A camera that sends no frame for this long is taken for gone. It sends
// one every 6.8 ms whatever its exposure; the margin keeps a heavily loaded
// machine, whose threads may not run for seconds, from passing for a lost
// camera.
constexpr std::chrono::milliseconds kFrameTimeout(5000);

// A pool of buffers of size bytes, at least minimum of them, from the
// allocator and with the alignment downstream asked for; null when the
// pool refuses the configuration.
GstBufferPool* makeFramePool(GstQuery* query, GstCaps* caps, guint size, guint minimum) {
    GstAllocator* allocator = nullptr;
    GstAllocationParams params;
    gst_allocation_params_init(&params);
    if (gst_query_get_n_allocation_params(query) > 0) {
        gst_query_parse_nth_allocation_param(query, 0, &allocator, &params);
    }
    GstBufferPool* pool = gst_buffer_pool_new();
    GstStructure* config = gst_buffer_pool_get_config(pool);
    gst_buffer_pool_config_set_params(config, caps, size, minimum, 0);
    gst_buffer_pool_config_set_allocator(config, allocator, &params);
    if (allocator != nullptr) {
        gst_object_unref(allocator);
    }
    if (!gst_buffer_pool_set_config(pool, config)) {
        gst_object_unref(pool);
        return nullptr;
    }
    return pool;
}

}  // namespace

TavrinSource::TavrinSource(GstBaseSrc* element)
    : element_(element), queue_(kQueueCapacity), intake_(GST_ELEMENT(element), queue_) {}

TavrinSource::~TavrinSource() {
    stop();
}

void TavrinSource::setCameraNumber(int32_t number) {
    std::lock_guard lock(sessionLock_);
    cameraNumber_ = number;
}

int32_t TavrinSource::cameraNumber() const {
    std::lock_guard lock(sessionLock_);
    return cameraNumber_;
}

// Messages are posted after the lock is let go: a synchronous bus handler
// may read a property on this thread.
void TavrinSource::setSetting(const CameraSetting& setting, int32_t value) {
    std::optional<std::string> refusal;
    {
        std::lock_guard lock(sessionLock_);
        if (!link_) {
            waiting_.set(setting, value);
            return;
        }
        if (!writeSetting(link_->handle(), setting, value)) {
            refusal = describeCodes(takeErrorCodes(link_->handle()));
        }
    }
    if (refusal) {
        GST_ELEMENT_WARNING(
            element_, LIBRARY, SETTINGS,
            ("The camera refused %s = %d: %s", setting.name, value, refusal->c_str()), (nullptr));
    } else if (setting.changesCaps) {
        // The 8-bit caps follow the Bayer mode, the mirrors and the gray mode.
        gst_pad_mark_reconfigure(GST_BASE_SRC_PAD(element_));
    }
}

int32_t TavrinSource::setting(const CameraSetting& setting) {
    std::lock_guard lock(sessionLock_);
    if (link_) {
        if (const std::optional<int32_t> value = readSetting(link_->handle(), setting)) {
            return *value;
        }
    }
    return waiting_.get(setting).value_or(setting.defaultValue);
}

GstStructure* TavrinSource::stats() const {
    const FrameIntake::Counts counts = intake_.counts();
    return gst_structure_new("tavrinsrc-stats", "announced", G_TYPE_UINT64, counts.announced,
                             "copied", G_TYPE_UINT64, counts.copied, "missed", G_TYPE_UINT64,
                             counts.missed, "dropped", G_TYPE_UINT64, counts.dropped, "pushed",
                             G_TYPE_UINT64, pushed_.load(), nullptr);
}

bool TavrinSource::start() {
    auto receiver = std::make_unique<Receiver>(Receiver::Handlers{
        [this](const TavrinFrameInfo& frame, int notifications) {
            intake_.onFrame(frame, notifications);
        },
        [this](int32_t code, bool frameFailed) { intake_.onError(code, frameFailed); }});
    if (receiver->window() == nullptr) {
        GST_ELEMENT_ERROR(element_, RESOURCE, FAILED,
                          ("No window could be made for the camera's notifications"), (nullptr));
        return false;
    }
    auto link = std::make_unique<CameraLink>(*receiver);
    int32_t number = 0;
    std::optional<SdkFailure> failure;
    std::vector<std::string> refusals;
    {
        std::lock_guard lock(sessionLock_);
        number = cameraNumber_;
        failure = link->open(number);
        if (!failure) {
            refusals = applyWaitingSettings(link->handle());
            const CameraFormat format = link->format();
            width_ = format.width;
            height_ = format.height;
            queue_.clear();
            pushed_ = 0;
            receiver_ = std::move(receiver);
            link_ = std::move(link);
        }
    }
    if (failure) {
        const std::string codes = describeCodes(failure->codes);
        GST_ELEMENT_ERROR(element_, RESOURCE, NOT_FOUND,
                          ("Camera %d could not be opened: %s", number, codes.c_str()),
                          ("%s failed", failure->call.c_str()));
        return false;
    }
    for (const std::string& refusal : refusals) {
        GST_ELEMENT_WARNING(element_, LIBRARY, SETTINGS, ("%s", refusal.c_str()), (nullptr));
    }
    return true;
}

// The values set before the camera opened; the text of each the camera
// refused.
std::vector<std::string> TavrinSource::applyWaitingSettings(TavrinCamera camera) {
    std::vector<std::string> refusals;
    for (const CameraSetting* refused : waiting_.apply(camera)) {
        refusals.push_back(std::string("The camera refused ") + refused->name + ": " +
                           describeCodes(takeErrorCodes(camera)));
    }
    return refusals;
}

bool TavrinSource::stop() {
    std::unique_ptr<Receiver> receiver;
    {
        std::lock_guard lock(sessionLock_);
        intake_.setCamera(0);
        link_.reset();
        receiver = std::move(receiver_);
        negotiated_ = FrameLayout{};
    }
    // Ends the thread outside the lock: its last messages may still be
    // handled meanwhile.
    receiver.reset();
    intake_.setTarget(nullptr, FrameLayout{});
    queue_.clear();
    return true;
}

GstCaps* TavrinSource::caps(GstCaps* filter) {
    GstCaps* caps = nullptr;
    {
        std::lock_guard lock(sessionLock_);
        if (link_) {
            CameraFormat format = link_->format();
            format.width = width_;
            format.height = height_;
            caps = offeredCaps(format);
        }
    }
    if (caps == nullptr) {
        caps = gst_pad_get_pad_template_caps(GST_BASE_SRC_PAD(element_));
    }
    if (filter != nullptr) {
        GstCaps* both = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(caps);
        caps = both;
    }
    return caps;
}

bool TavrinSource::setCaps(GstCaps* caps) {
    const FrameLayout layout = layoutForCaps(caps);
    if (layout.bitsPerPixel == 0) {
        GST_WARNING_OBJECT(element_, "caps %" GST_PTR_FORMAT " name no format of the camera", caps);
        return false;
    }
    std::lock_guard lock(sessionLock_);
    negotiated_ = layout;
    return true;
}

// The element's own pool, of buffers of the frame's size: the SDK copies
// rows 4-byte aligned, the layout GStreamer gives these formats anyway.
// Downstream's pool is not taken, since its buffers may lay rows out
// otherwise; its allocator and alignment are.
bool TavrinSource::decideAllocation(GstQuery* query) {
    GstCaps* caps = nullptr;
    gst_query_parse_allocation(query, &caps, nullptr);
    const FrameLayout layout = layoutForCaps(caps);
    if (layout.bitsPerPixel == 0) {
        return false;
    }
    guint downstreamMinimum = 0;
    const bool offered = gst_query_get_n_allocation_pools(query) > 0;
    if (offered) {
        gst_query_parse_nth_allocation_pool(query, 0, nullptr, nullptr, &downstreamMinimum,
                                            nullptr);
    }
    // Buffers downstream may hold, those waiting in the queue and the one
    // being filled.
    const guint minimum = downstreamMinimum + static_cast<guint>(queue_.capacity()) + 1;
    const auto size = static_cast<guint>(layout.size());
    GstBufferPool* pool = makeFramePool(query, caps, size, minimum);
    if (pool == nullptr) {
        return false;
    }
    if (offered) {
        gst_query_set_nth_allocation_pool(query, 0, pool, size, minimum, 0);
    } else {
        gst_query_add_allocation_pool(query, pool, size, minimum, 0);
    }
    intake_.setTarget(pool, layout);
    gst_object_unref(pool);
    return true;
}

GstFlowReturn TavrinSource::create(GstBuffer** buffer) {
    if (const GstFlowReturn started = ensureStreaming(); started != GST_FLOW_OK) {
        return started;
    }
    for (;;) {
        const FrameQueue::Item item = queue_.take(kFrameTimeout);
        switch (item.kind) {
            case FrameQueue::Kind::Frame:
                *buffer = item.buffer;
                ++pushed_;
                return GST_FLOW_OK;
            case FrameQueue::Kind::Flushing:
                return GST_FLOW_FLUSHING;
            case FrameQueue::Kind::Resized:
                if (const GstFlowReturn resized = resize(item.width, item.height);
                    resized != GST_FLOW_OK) {
                    return resized;
                }
                break;
            case FrameQueue::Kind::Failed:
                GST_ELEMENT_ERROR(element_, RESOURCE, READ,
                                  ("The camera reported an error: code %d (%s)", item.code,
                                   errorMeaning(item.code)),
                                  (nullptr));
                return GST_FLOW_ERROR;
            case FrameQueue::Kind::TimedOut: {
                const FrameIntake::Counts counts = intake_.counts();
                GST_ELEMENT_ERROR(
                    element_, RESOURCE, READ,
                    ("No frame came from the camera for %d ms: it was unplugged "
                     "or stopped answering",
                     static_cast<int>(kFrameTimeout.count())),
                    ("frames announced %" G_GUINT64_FORMAT ", copied %" G_GUINT64_FORMAT
                     ", missed %" G_GUINT64_FORMAT ", dropped %" G_GUINT64_FORMAT,
                     counts.announced, counts.copied, counts.missed, counts.dropped));
                return GST_FLOW_ERROR;
            }
        }
    }
}

// Starts the stream in the negotiated colour mode, or starts it again when
// a renegotiation changed the mode.
GstFlowReturn TavrinSource::ensureStreaming() {
    std::optional<SdkFailure> failure;
    {
        std::lock_guard lock(sessionLock_);
        if (!link_ || negotiated_.bitsPerPixel == 0) {
            return GST_FLOW_NOT_NEGOTIATED;
        }
        if (link_->streamingBits() == negotiated_.bitsPerPixel) {
            return GST_FLOW_OK;
        }
        queue_.clear();
        intake_.setCamera(link_->handle());
        failure = link_->startStream(negotiated_.bitsPerPixel);
        if (failure) {
            intake_.setCamera(0);
        }
    }
    if (failure) {
        const std::string codes = describeCodes(failure->codes);
        GST_ELEMENT_ERROR(element_, RESOURCE, FAILED,
                          ("The camera's stream could not start: %s", codes.c_str()),
                          ("%s failed", failure->call.c_str()));
        return GST_FLOW_ERROR;
    }
    pushed_ = 0;
    return GST_FLOW_OK;
}

// The frames are of another size than the camera's geometry said (a
// sub-sampled format): the caps follow them.
GstFlowReturn TavrinSource::resize(int32_t width, int32_t height) {
    GST_INFO_OBJECT(element_, "frames come as %d x %d", width, height);
    {
        std::lock_guard lock(sessionLock_);
        width_ = width;
        height_ = height;
    }
    return gst_base_src_negotiate(element_) ? GST_FLOW_OK : GST_FLOW_NOT_NEGOTIATED;
}

void TavrinSource::unlock() {
    queue_.setFlushing(true);
}

void TavrinSource::unlockStop() {
    queue_.setFlushing(false);
}

bool TavrinSource::queryLatency(GstQuery* query) {
    {
        std::lock_guard lock(sessionLock_);
        if (negotiated_.bitsPerPixel == 0) {
            return false;
        }
    }
    // A frame is pushed when it has been received; it may wait behind the
    // frames already queued.
    const GstClockTime period = framePeriod();
    gst_query_set_latency(query, TRUE, period, period * queue_.capacity());
    return true;
}

}  // namespace tavrin::gstreamer
