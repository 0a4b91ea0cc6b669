/*
 * Copies three settings groups into the shared camera parameters and builds groups back from those
 * parameters. Each group has one table of member-pointer pairs, and the same table drives both
 * directions. A field added to a group and to its table is therefore both loaded and saved. The
 * public functions only choose the table that matches their group type.
 */
#include "settings/settings_binding.h"

#include <cstddef>

namespace tavrin::settings {

namespace {

using Word = CameraParameters::Word;
using P = CameraParameters;

// Pairs one int32_t field of Group with one parameter word. Both are member pointers, so they
// apply to whichever group and parameters object is passed in.
template <typename Group>
struct Binding {
    int32_t Group::*stored;
    Word P::*parameter;
};

// Each of the ten FilterGroup fields appears here once, so a save fills every field and a load
// writes ten parameters. Some fields map to differently named parameters, for example gainRed to
// bayerGainRed.
constexpr Binding<FilterGroup> kFilter[] = {{&FilterGroup::brightness, &P::brightness},
                                            {&FilterGroup::contrast, &P::contrast},
                                            {&FilterGroup::hue, &P::hue},
                                            {&FilterGroup::saturation, &P::saturation},
                                            {&FilterGroup::sharpness, &P::sharpness},
                                            {&FilterGroup::gainRed, &P::bayerGainRed},
                                            {&FilterGroup::gainGreen, &P::bayerGainGreen},
                                            {&FilterGroup::gainBlue, &P::bayerGainBlue},
                                            {&FilterGroup::gamma, &P::gamma},
                                            {&FilterGroup::bayerMode, &P::bayerMode}};

constexpr Binding<GrayGroup> kGray[] = {
    {&GrayGroup::mode, &P::grayMode},         {&GrayGroup::gainR, &P::grayGainR},
    {&GrayGroup::gainG1, &P::grayGainG1},     {&GrayGroup::gainG2, &P::grayGainG2},
    {&GrayGroup::gainB, &P::grayGainB},       {&GrayGroup::offsetR, &P::grayOffsetR},
    {&GrayGroup::offsetG1, &P::grayOffsetG1}, {&GrayGroup::offsetG2, &P::grayOffsetG2},
    {&GrayGroup::offsetB, &P::grayOffsetB}};

constexpr Binding<AnalogGroup> kAnalog[] = {
    {&AnalogGroup::globalGain, &P::globalGain},   {&AnalogGroup::colorGainG1, &P::colorGainG1},
    {&AnalogGroup::colorGainR, &P::colorGainR},   {&AnalogGroup::colorGainB, &P::colorGainB},
    {&AnalogGroup::colorGainG2, &P::colorGainG2}, {&AnalogGroup::exposure, &P::exposure},
    {&AnalogGroup::mirrorV, &P::mirrorV},         {&AnalogGroup::mirrorH, &P::mirrorH},
    {&AnalogGroup::autoIris, &P::autoIris}};

// Writes every bound field of group into its parameter through the word's store, in table order.
template <typename Group, size_t N>
void load(const Binding<Group> (&table)[N], const Group& group, P& parameters) {
    for (const auto& b : table) {
        (parameters.*b.parameter).store(group.*b.stored);
    }
}

template <typename Group, size_t N>
Group save(const Binding<Group> (&table)[N], const P& parameters) {
    // Starts from the group's defaults, and each bound field is then overwritten from its
    // parameter's load. In all three tables every field is bound, so no default survives.
    Group group;
    for (const auto& b : table) {
        group.*b.stored = (parameters.*b.parameter).load();
    }
    return group;
}

}  // namespace

void toParameters(const FilterGroup& group, P& parameters) {
    load(kFilter, group, parameters);
}
void toParameters(const GrayGroup& group, P& parameters) {
    load(kGray, group, parameters);
}
void toParameters(const AnalogGroup& group, P& parameters) {
    load(kAnalog, group, parameters);
}
FilterGroup filterGroupOf(const P& parameters) {
    return save(kFilter, parameters);
}
GrayGroup grayGroupOf(const P& parameters) {
    return save(kGray, parameters);
}
AnalogGroup analogGroupOf(const P& parameters) {
    return save(kAnalog, parameters);
}

}  // namespace tavrin::settings
