#include "wrdclass.h"

#include <string_view>

#include "invariant.h"

namespace {

const char* const kTags[WCL_COUNT] = {
    "NOM", "NAM", "QPV", "QAN", "QPN", "QAV", "VRB", "VEM", "VEH", "VES", "VEW", "ART", "PRO",
    "PPR", "ADD", "SBJ", "KNJ", "VKN", "KKN", "TME", "NEG", "NUM", "RFW", "MOD", "INJ", "KMP",
};

// By TWordClass; -1 where the models know no such class.
const int kProsodyNumbers[WCL_COUNT] = {
    /* NOM */ 7,  /* NAM */ 5,  /* QPV */ 12, /* QAN */ 11, /* QPN */ 10, /* QAV */ 13, /* VRB */ 20,
    /* VEM */ 17, /* VEH */ 16, /* VES */ 18, /* VEW */ 19, /* ART */ 1,  /* PRO */ 9,  /* PPR */ 21,
    /* ADD */ 0,  /* SBJ */ 14, /* KNJ */ 3,  /* VKN */ 22, /* KKN */ 23, /* TME */ 15, /* NEG */ 6,
    /* NUM */ 8,  /* RFW */ 20, /* MOD */ 4,  /* INJ */ 2,  /* KMP */ -1,
};

}  // namespace

std::string wcl2str(TWordClass wcl) {
    if (wcl >= 0 && wcl < WCL_COUNT) return kTags[wcl];
    switch (wcl) {
    case WCL_COUNT: return "<Anzahl_der_Wortklassen>";
    case WCL_ANY: return "<Unbekannt>";
    case WCL_ERROR: return "<Fehler>";
    default: return "<Da_ist_etwas_schiefgelaufen>";
    }
}

void append_wcl2str(std::string& out, int16_t cnt_wcls, const TWordClass* classes) {
    KELVARA_ASSERT(cnt_wcls != 0);
    for (int16_t i = 0; i < cnt_wcls; ++i) {
        if (i) out += ':';
        const TWordClass c = classes[i];
        if (c >= 0 && c < WCL_COUNT)
            out += kTags[c];
        else
            out += wcl2str(c);
    }
}

std::string wcl2str(int16_t cnt_wcls, const TWordClass* classes) {
    std::string out;
    append_wcl2str(out, cnt_wcls, classes);
    return out;
}

TWordClass str2wcl(std::string_view tag) {
    if (tag.size() == 3) {
        for (int i = 0; i < WCL_COUNT; ++i)
            if (tag[0] == kTags[i][0] && tag[1] == kTags[i][1] && tag[2] == kTags[i][2])
                return static_cast<TWordClass>(i);
    }
    // Only "<NULL>" names the any class in a file; "<Unbekannt>", how the
    // any class is printed, reads back as an error like every other text.
    if (tag == "<NULL>") return WCL_ANY;
    return WCL_ERROR;
}

int word_class_code(TWordClass wcl) {
    const int n = wcl >= 0 && wcl < WCL_COUNT ? kProsodyNumbers[wcl] : -1;
    return n < 0 ? kProsodyUnknownClass : n;
}

int word_class_code(const char* tag) { return word_class_code(tag ? str2wcl(tag) : WCL_ERROR); }
