// The stitch PNG helper of the generation tests, for looking at lettering.
#include "tests/Engine/Generation/StitchPng.cpp"
