// NNProsody: the prosody preparation. Turns a sentence's syllable and sound
// lists into one feature record per syllable and boundary; the field names
// are the variable names of the prosody trees.
#pragma once

#include "list.h"

#include <cstdio>
#include <string>
#include <vector>

class Syllablelist;
class Soundlist;

// A record's figures apart from its names: a reused record is cleared by one
// assignment and keeps the buffers of its names.
struct DBSyllFigures {
    int nuctyp = 0, hilo = 0, fiso = 0, typ = 0, acat = 0, acce = 0, maxacc = 0, pacce = 0, facce = 0,
        stress = 0, smax = 0, slate = 0, searly = 0, sslope = 0, bodi = 0, prifa = 0, rifa = 0, sylnr = 0,
        onsec = 0, cosec = 0, onfr = 0, cofr = 0, onpl = 0, copl = 0, sylpos = 0, onso = 0, coso = 0,
        pdiss = 0, fdiss = 0, beatp = 0, beatc = 0, silgre = 0, pacatbo = 0, facatbo = 0,
        phrase_position = 0, ptobo = 0, tobo = 0, sonr = 0;
};

struct DBSyll : DBSyllFigures {
    std::string Name;
    std::string nu;  // nucleus sound name
};

// One sentence's records; the end element has sonr -1.
class DBSyllist : public List<DBSyll> {
public:
    DBSyllist() { dflt.sonr = -1; }
    // Pointer to record n (cursor there); null when there is none.
    DBSyll* get_ptr(int n);
    // Pointer to the record at the cursor; null at the end.
    DBSyll* current();
    // get_next without the copy: the record at the cursor, the cursor moved
    // on; null at the end.
    DBSyll* next_ptr();
    // A new empty record at the end, to be filled in place.
    DBSyll& append_new();
};

// Records for a network front end that nothing fills yet.
struct NNSyll {
    std::string name;
    int values[4] = {0, 0, 0, -1};
};

class NNSyllist : public List<NNSyll> {
public:
    NNSyllist() { dflt.values[3] = -1; }
};

class NNProsody {
public:
    NNProsody(const char* voice, const char* inv_path);
    ~NNProsody();
    NNProsody(const NNProsody&) = delete;
    NNProsody& operator=(const NNProsody&) = delete;

    // Appends the sentence's feature records; always 1.
    int prepare(Syllablelist& syllables, Soundlist& sounds);
    // No network predicts here: always -1.
    int predict() { return -1; }
    // prepare, then predict; the caller then takes the feature records.
    int compute(Syllablelist& syllables, Soundlist& sounds);
    DBSyllist* get_dbsyllist() { return &records; }
    // The feature dump; nothing when the stream is null.
    void print_features(FILE* out);
    void clear();

    NNSyll next_nnsyll() { return nn_records.get_next(); }
    void reset_nnsyll() { nn_records.reset(); }

    // Values carried from sentence to sentence.
    int carried_prifa() const { return prifa; }
    int carried_ptobo() const { return ptobo; }
    int carried_pacatbo() const { return pacatbo; }
    int carried_facatbo() const { return facatbo; }

private:
    int prifa = 0;
    int ptobo = 2;
    int pacatbo = 0;
    int facatbo = 0;
    NNSyllist nn_records;
    DBSyllist records;
    std::vector<const std::string*> sound_names;  // scratch of the feature extraction
};
