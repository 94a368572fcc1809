#pragma once
// A project p.spr of five parts, sliced from src.bin in a temporary directory.

#include "FileSlicer.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>

class TFivePartsTest : public testing::Test {
protected:
    void SetUp() override {
        WriteFile(dir / "src.bin", Pattern(50));
        TFileSlicer slicer;
        slicer.SetFileName(dir / "src.bin");
        slicer.SetPartsCount(5);
        slicer.SetProjectFileName(dir / "p.spr");
        ASSERT_EQ(slicer.SliceFile(), TRunResult::Done);
    }
    std::string Part(int I) const { return dir / ("p(part " + std::to_string(I) + " of 5 ).spt"); }

    TTempDir dir;
};
