// The scene definitions in memory (gSceneRows), their scene file through the
// file library, the rules for adding and removing rows, and the scene name
// list (scene file + "$_").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/stage_info.h"

namespace editor {

// Row codes of the scene file, as the file format names them; the editor
// knows three of them by the name of the box that edits them.
using formats::StageInfoCode;
using formats::kCodeFree;
using formats::kCodeBmp;
using formats::kCode3dt;
using formats::kCodeSound;
using formats::kCodeMusic;
using formats::kCodeMap;
using formats::kCodePackedEvents;
using formats::kCodeMessageText;
using formats::kCodeSaveName;
using formats::kCodeGameTitle;
using formats::kCodeScreenWidth;
using formats::kCodeScreenHeight;
using formats::kCodeStartMode;
using formats::kCodeAngleSteps;
using formats::kCodeReleased;
inline constexpr StageInfoCode kCodeFont = formats::kCodeFontName;
inline constexpr StageInfoCode kCodeFullColour = formats::kCodeFullScreen32;
inline constexpr StageInfoCode kCode3dOnly = formats::kCodeDirect3D;

// Paths are host paths of the scene file.
void LoadSceneDefinition(const std::string& path);
// On failure *error, when given, says why (Japanese, UTF-8): what stands at
// the file's name, the system's reason, the file library's.
bool SaveSceneDefinition(const std::string& path, std::string* error = nullptr);
// Adds a row; false (after the refusal box) for a file outside the work folder.
bool AddSceneEntry(int32_t scene, int32_t code, const std::string& valueSjis);
void DeleteSceneEntry(int32_t scene, int32_t listPosition);

// The scene chooser's name list lives with the store so the readers can fill it.
std::vector<std::string>& SceneNames();
bool SaveSceneNameList(const std::string& path, int32_t count);
void LoadSceneNameList(const std::string& path);

// The label a listed row shows: prefix, number n, " ): " and the value
// (codes 600 and 700: prefix and value). Empty for codes without a prefix.
std::string SceneRowLabel(int32_t code, int32_t number, const std::string& valueSjis);

}  // namespace editor
