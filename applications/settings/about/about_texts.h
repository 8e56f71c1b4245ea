/// The texts of the pages, with their colour markers. They may wait for services.
#pragma once

#include <string>

std::string about_general_text();
std::string about_firmware_text();
std::string about_compliance_text();
