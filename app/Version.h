#pragma once

/// The program's version text, as the build defines it ("1.0.0").
const char *applicationVersion();
