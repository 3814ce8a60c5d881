#include <gtest/gtest.h>
#include "Engine/Vector/VectorDocument.h"
