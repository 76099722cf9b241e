# The normaliser's word lists (ISO-8859-1). A line "[name]" starts a list;
# the lines after it hold its words, separated by blanks. In the keyed lists
# (months, fractions) the first word of a line is the key and the rest its
# value. Lines starting with '#' are comments. Words are compared as the
# text has them, with the first letter lower-cased where the list says so.

# Before a number with a dot, these make it an ordinal even at a sentence
# end ("der 3.", "am 3."): articles, contractions, possessives (lower case).
[ordinal-determiners]
der die das dem den des am im zum zur vom beim ins ans
jeder jede jedes jedem jeden sein seine seinem seinen ihr ihre ihrem ihren
mein meine meinem meinen unser unsere unserem unseren dein deine euer eure

# After these an ordinal takes the weak ending -en: "am dritten Mai".
[weak-ordinal-words]
am im vom zum beim dem den des

# Between two ordinals ("der 3. und 4. Platz", "am 3. bis 5. Mai") the second
# is one too when the word before the link ends like an ordinal.
[ordinal-links]
und oder bis

[ordinal-endings]
te ten ter tes tem

# Nouns whose number is a cardinal, "Seite 5", "Gleis 3" (lower case).
[cardinal-nouns]
nummer nr seite seiten kapitel absatz abschnitt artikel paragraf paragraph
jahr telefon tel zimmer gleis bahnsteig linie bus platz rang band heft
ausgabe teil folge tabelle abbildung haus raum zeile stufe klasse runde
etage tor nummern fax kanal version kino saal halle status code stufen
level akt szene

# Compounds ending in these take a cardinal too: "Hausnummer 7".
[cardinal-endings]
nummer

# After these four digits from 1100 to 1999 are a year (lower case).
[year-words]
jahr jahre jahres jahrs seit bis von um anno ab
januar februar märz april mai juni juli august september oktober
november dezember jänner sommer winter frühjahr herbst frühling

# Month names and their short forms, keyed by the month's number: "3. Okt."
# is a date, and "2023-05-01" says the first name.
[months]
1 Januar Jan Jänner
2 Februar Feb
3 März Mär Mrz
4 April Apr
5 Mai
6 Juni Jun
7 Juli Jul
8 August Aug
9 September Sep Sept
10 Oktober Okt
11 November Nov
12 Dezember Dez

# The parts of proper fractions, keyed by the denominator: "3/4" "drei Viertel".
[fractions]
2 halb
3 Drittel
4 Viertel
5 Fünftel
6 Sechstel
7 Siebtel
8 Achtel
9 Neuntel
10 Zehntel

# The word said after a time of day, once: "12:30 Uhr" is "zwölf Uhr dreißig".
[clock-words]
Uhr

# Before a number with a colon these make it a score, not a time (lower
# case): "Das Spiel endete 2:10", "Maßstab 1:25".
[score-words]
endete steht stand gewann gewinnt verlor verliert siegte unterlag spiel
sieg niederlage endstand halbzeit ergebnis maßstab verhältnis

# Before a ruler's name these give the dative ("unter Ludwig dem
# Vierzehnten") or the accusative ("gegen Heinrich den Achten").
[dative-words]
mit nach von aus bei seit zu in an auf vor hinter über unter neben zwischen
gegenüber

[accusative-words]
für durch gegen ohne um

# Rulers' names that are feminine: "Elisabeth II." is "Elisabeth die Zweite".
[feminine-names]
Elisabeth Elizabeth Maria Katharina Margarete Margarethe Viktoria Victoria
Christina Isabella Johanna Anna Mathilde Beatrix Juliana Wilhelmina Luise
Sophie Eleonore Adelheid Kunigunde Theophanu Anne Mary Jane Charlotte
