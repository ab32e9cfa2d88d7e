#pragma once

// Every analytics event of the app. Each type is created with its fields and sent through
// EventAnalytics::track(); its content texts are chosen by the sender and sent exactly as written.

#include <foundation/AIBGPV.h>
#include <foundation/AvatarButtonClick.h>
#include <foundation/ContentEvent.h>
#include <foundation/ExpandClick.h>
#include <foundation/FlowPV.h>
#include <foundation/NewUser.h>
#include <foundation/PageViewEvent.h>
#include <foundation/SavePageClickAll.h>
#include <foundation/TaggedContentEvent.h>

namespace foundation {

// Page views, de-duplicated inside the open flow of their type.
using CreatePV = PageViewEvent<"CreatePV">;
using CartoonPV = PageViewEvent<"CartoonPV">;
using TemplatePV = PageViewEvent<"TemplatePV">;
using CanvasPV = PageViewEvent<"CanvasPV">;
using EnhancePV = PageViewEvent<"EnhancePV">;
using RemovePV = PageViewEvent<"RemovePV">;
using AIExpandPV = PageViewEvent<"AIExpandPV", "AI_ExpandPV">;
using AvatarPV = PageViewEvent<"AvatarPV">;
using HairPV = PageViewEvent<"HairPV">;

// Other views, sent every time (some under a page view's name, but never de-duplicated).
using PV = ContentEvent<"PV">;
using AvatarOpen = ContentEvent<"AvatarOpen", "AvatarPV">;
using HairOpen = ContentEvent<"HairOpen", "HairPV">;
using AvatarMorePage = ContentEvent<"AvatarMorePage", "AvatarPV">;
using HairMorePage = ContentEvent<"HairMorePage", "HairPV">;
using AvatarCreateMore = ContentEvent<"AvatarCreateMore", "AvatarPV">;
using HairCreateMore = ContentEvent<"HairCreateMore", "HairPV">;
using HomeClickAIBG = ContentEvent<"HomeClickAIBG", "AI_BGPV">;

// Clicks and choices.
using HomeClick = TaggedContentEvent<"HomeClick">;
using TemplateClick = ContentEvent<"TemplateClick">;
using CartoonClick = ContentEvent<"CartoonClick">;
using AvatarClick = ContentEvent<"AvatarClick">;
using HairClick = ContentEvent<"HairClick">;
using CutClick = ContentEvent<"CutClick">;
using EditClick = ContentEvent<"EditClick">;
using SelectPhotoClick = ContentEvent<"SelectPhotoClick">;
using ResultClick = ContentEvent<"ResultClick">;
using SaveClick = TaggedContentEvent<"SaveClick">;
using AppearanceChoose = ContentEvent<"AppearanceChoose">;

// Save results.
using SaveFeatureBg = ContentEvent<"SaveFeatureBg", "SaveFeature_BG">;
using SaveFeatureResize = ContentEvent<"SaveFeatureResize", "SaveFeature_Resize">;
using SaveFeatureResolution = ContentEvent<"SaveFeatureResolution", "SaveFeature_Resolution">;
using SaveFeatureText = ContentEvent<"SaveFeatureText", "SaveFeature_Text">;
using SaveFeatureFont = ContentEvent<"SaveFeatureFont", "SaveFeature_Font">;
using SaveFeatureSticker = ContentEvent<"SaveFeatureSticker", "SaveFeature_Sticker">;
using SaveFeatureShape = ContentEvent<"SaveFeatureShape", "SaveFeature_Shape">;
using SaveFeatureFilter = ContentEvent<"SaveFeatureFilter", "SaveFeature_Filter">;
using SaveFeatureAdjust = ContentEvent<"SaveFeatureAdjust", "SaveFeature_adjust">;
using SaveFeatureEdit = ContentEvent<"SaveFeatureEdit", "SaveFeature_Edit">;
using SaveFeatureTemplate = ContentEvent<"SaveFeatureTemplate", "SaveFeature_Template">;
using SaveSuccess = ContentEvent<"SaveSuccess">;

// AI features: request steps, failures, load times and finished requests.
using AIExpandProcess = ContentEvent<"AIExpandProcess", "AI_ExpandProcess">;
using EnhanceProcess = ContentEvent<"EnhanceProcess">;
using PreciseProcess = ContentEvent<"PreciseProcess">;
using RemoveProcess = ContentEvent<"RemoveProcess">;
using AIBGProcess = ContentEvent<"AIBGProcess", "AI_BGProcess">;
using AvatarProcess = ContentEvent<"AvatarProcess">;
using CartoonProcess = ContentEvent<"CartoonProcess">;
using AIExpandFail = ContentEvent<"AIExpandFail", "AI_Expand_Fail">;
using EnhanceFail = ContentEvent<"EnhanceFail", "Enhance_Fail">;
using PreciseFail = ContentEvent<"PreciseFail", "Precise_Fail">;
using RemoveFail = ContentEvent<"RemoveFail", "Remove_Fail">;
using AIBGFail = ContentEvent<"AIBGFail", "AI_BG_Fail">;
using AvatarFail = ContentEvent<"AvatarFail", "Avatar_Fail">;
using CartoonFail = ContentEvent<"CartoonFail", "Cartoon_Fail">;
using AICutOutFail = ContentEvent<"AICutOutFail", "AICutOut_Fail">;
using AICutOutFailCartoon = ContentEvent<"AICutOutFailCartoon", "AICutOut_Fail_Cartoon">;
// Contents of the three load times: EventAnalytics::loadTimeBucket().
using AIExpandLoadTime = ContentEvent<"AIExpandLoadTime", "AIExpand_LoadTime">;
using AIBGLoadTime = ContentEvent<"AIBGLoadTime", "AIBG_LoadTime">;
using AvatarLoadTime = ContentEvent<"AvatarLoadTime", "Avatar_LoadTime">;
using FinishFeatureAIExpandRatio = ContentEvent<"FinishFeatureAIExpandRatio", "FinishFeature_AIExpandRatio">;
using FinishFeatureAIBGRatio = ContentEvent<"FinishFeatureAIBGRatio", "FinishFeature_AIBGRatio">;
using FinishFeatureAvatar = ContentEvent<"FinishFeatureAvatar", "FinishFeature_Avatar">;
using FinishFeatureAvatarRatio = ContentEvent<"FinishFeatureAvatarRatio", "FinishFeature_AvatarRatio">;
using FinishFeatureHairstyle = ContentEvent<"FinishFeatureHairstyle", "FinishFeature_Hairstyle">;
using FinishFeatureHairRatio = ContentEvent<"FinishFeatureHairRatio", "FinishFeature_HairRatio">;
using TranslatePerformance = ContentEvent<"TranslatePerformance", "Translate_Performance">;

} // namespace foundation
