// Which resource of the program holds each picture the user guide shows.
#pragma once
#include <string>

// The resource id of the picture the guide names `target` ("main-window.png"), or 0.
int HelpPictureResource(const std::string &target);
