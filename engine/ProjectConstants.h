#pragma once
// What every project has in common, whichever program makes or reads it.

// A source is cut into this many parts at the least and at the most.
inline constexpr int MinPartsCount = 2;
inline constexpr int MaxPartsCount = 50;

// The extensions of a project file and of its part files.
inline constexpr char ProjectFileExt[] = ".spr";
inline constexpr char PartFileExt[] = ".spt";
