// PhonNet: sound durations from neural networks and regression trees.
#pragma once

class PhonNet {
public:
    PhonNet(const char* vowel_list, const char* consonant_list, const char* data_path);
    ~PhonNet();
    PhonNet(const PhonNet&) = delete;
    PhonNet& operator=(const PhonNet&) = delete;
};
