// The compiled resource table: types compare without case, numeric names in both spellings,
// the bytes are those of the files in resources/, and missing resources give nothing.
#include "platform/win32/windows.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

TEST(Resources, TextResourcesAreTheManifestFilesByteForByte) {
    for (const auto &[id, file] : {std::pair<int, const char *>{484, "labels.txt"}, {496, "def_settings.txt"}}) {
        std::ifstream in(std::string(ORMINDALE_SOURCE_DIR) + "/resources/" + file, std::ios::binary);
        const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        HRSRC res = FindResourceA(nullptr, MAKEINTRESOURCEA(id), "customdata");
        ASSERT_NE(res, nullptr) << id;
        const char *data = static_cast<const char *>(LockResource(LoadResource(nullptr, res)));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::string(data, SizeofResource(nullptr, res)), expected);
        EXPECT_EQ(FindResourceA(GetModuleHandleA(nullptr), (std::string("#") + std::to_string(id)).c_str(), "CUSTOMDATA"), res);
    }
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(484), "MediaData"), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(485), "CustomData"), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, reinterpret_cast<HRSRC>(uintptr_t(100000))), 0u);
    EXPECT_EQ(LockResource(nullptr), nullptr);
}
