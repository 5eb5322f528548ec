// The scene definitions in memory (gSceneRows), their scene file through the
// file library, the rules for adding and removing rows, and the scene name
// list (scene file + "$_").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace editor {

// Row codes of the scene file.
enum StageInfoCode : int32_t {
  kCodeFree = 0,
  kCodeBmp = 100,
  kCode3dt = 110,
  kCodeSound = 200,
  kCodeMusic = 300,
  kCodeMap = 500,
  kCodePackedEvents = 600,
  kCodeMessageText = 700,
  kCodeSaveName = 800,
  kCodeFont = 900,
  kCodeGameTitle = 10000,
  kCodeScreenWidth = 10100,
  kCodeScreenHeight = 10110,
  kCodeStartMode = 10200,
  kCodeFullColour = 10300,
  kCode3dOnly = 10400,
  kCodeAngleSteps = 11000,
  kCodeReleased = 30000,
};

// Paths are host paths of the scene file.
void LoadSceneDefinition(const std::string& path);
void SaveSceneDefinition(const std::string& path);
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
