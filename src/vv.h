// VV: the text normaliser, which turns raw German text into the token file.
#pragma once

class VV {
public:
    explicit VV(const char* data_path);
    ~VV();
    VV(const VV&) = delete;
    VV& operator=(const VV&) = delete;

    int add_abbreviation(const char* abbreviation, const char* expansion);
    int set_abbreviation_list(const char* file_name);
    int set_unit_list(const char* file_name);
};
