/*
 * Gives the adjustment values as a map of named parameters and as JSON, and reads them back from
 * JSON. The same thirteen keys are spelled out by hand in each of the three methods, so a new
 * parameter has to be added to all of them, under one name.
 */
#include <panels/AdjustParams.h>

namespace panels {

// Being a std::map, the result iterates in alphabetical order of the keys, not in the order listed
// here. The tints go in through data(), the other values directly.
std::map<std::string, AdjustParams::Parameter> AdjustParams::parameters() const {
    return {{"brightness", brightness},
            {"contrast", contrast},
            {"warmth", warmth},
            {"saturation", saturation},
            {"fade", fade},
            {"highlights", highlights},
            {"shadows", shadows},
            {"shadowsTint", shadowsTint.data()},
            {"highlightsTint", highlightsTint.data()},
            {"hue", hue},
            {"vignette", vignette},
            {"sharpen", sharpen},
            {"grain", grain}};
}

core::json::Json AdjustParams::toJson() const {
    auto json = core::json::Json::object();
    json["brightness"] = brightness;
    json["contrast"] = contrast;
    json["warmth"] = warmth;
    json["saturation"] = saturation;
    json["fade"] = fade;
    json["highlights"] = highlights;
    json["shadows"] = shadows;
    json["shadowsTint"] = shadowsTint.toJson();
    json["highlightsTint"] = highlightsTint.toJson();
    json["hue"] = hue;
    json["vignette"] = vignette;
    json["sharpen"] = sharpen;
    json["grain"] = grain;
    return json;
}

// Fields are found by key, so their order in the JSON is irrelevant. Numbers are taken as stored,
// not limited to the ranges of makeDefaultAdjustItems().
AdjustParams AdjustParams::fromJson(const core::json::Json& json) {
    using core::json::field;
    AdjustParams params;
    params.brightness = field<double>(json, "brightness");
    params.contrast = field<double>(json, "contrast");
    params.warmth = field<double>(json, "warmth");
    params.saturation = field<double>(json, "saturation");
    params.fade = field<double>(json, "fade");
    params.highlights = field<double>(json, "highlights");
    params.shadows = field<double>(json, "shadows");
    // Has to accept what ColorTint::toJson() wrote under this key.
    params.shadowsTint = field<ColorTint>(json, "shadowsTint");
    params.highlightsTint = field<ColorTint>(json, "highlightsTint");
    params.hue = field<double>(json, "hue");
    params.vignette = field<double>(json, "vignette");
    params.sharpen = field<double>(json, "sharpen");
    params.grain = field<double>(json, "grain");
    return params;
}

} // namespace panels
