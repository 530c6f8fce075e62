/*
 * Defines the entry's virtual destructor out of line, with default behaviour.
 */
#include "files/CloudFile.h"

CloudFile::~CloudFile() = default;
