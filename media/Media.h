// The generators of the authoring program; each writes its items under the output folder and
// returns false when an item cannot be written.
#pragma once
#include <string>

struct MediaOutput {
    std::string scene;      // entries of the scene archive
    std::string digits;     // entries of the clock glyph archive (stored under "Digits\")
    std::string resources;  // plain resources of the executable
    std::string previews;   // PNG previews for people to look at; empty for none
};

bool MakeSceneTextures(const MediaOutput &out);
bool MakeBackgrounds(const MediaOutput &out);
bool MakeInterfacePictures(const MediaOutput &out);
bool MakeForest(const MediaOutput &out);
bool MakeCreatures(const MediaOutput &out);
bool MakeMusic(const MediaOutput &out, float seconds);

class Image;
// Background picture k (0 … 4) at the given size; also the ground of the interface pictures.
Image PaintBackground(int k, int size);
