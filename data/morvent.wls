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

# "1" before a noun is the indefinite article: "1 Hund" "ein Hund", "1 Std."
# "eine Stunde". Its gender comes from the longest of these endings that the
# noun ends in (lower case); whole nouns stand here for themselves and for
# the compounds ending in them ("hausnummer" takes "nummer"). A noun that no
# line fits takes "ein".
[feminine-endings]
e ung heit keit schaft ion tÃ¤t itÃ¤t ik ei ie in ur enz anz age ade ette
elle ine isse ose itis ade ive
frau tochter mutter schwester stadt nacht hand welt zeit tÃ¼r wand bank
maus kuh laus gans wurst milch post art zahl wahl fahrt frist nummer
butter feier regel tafel kartoffel gabel insel schÃ¼ssel mail kraft luft
macht angst brust frucht haut not wut lust last list flut glut sicht
pflicht schicht schrift geburt antwort arbeit mehrheit gestalt tat
saat naht nuss burg firma couch bar sekunde

[masculine-endings]
ling ismus or ist ant ent eur ich ig ier er ast
hund tag monat mann euro cent dollar meter kilometer zentimeter
millimeter liter grad punkt platz preis weg termin brief freund baum
tisch stuhl zug bus ort satz film schritt moment versuch blick fall
grund schlÃ¼ssel apfel vogel kuchen wagen garten schrank kaffee tee
wein stein berg raum rat sohn gast kopf arm fuÃŸ mund zahn ball hut
rock schuh job plan text kurs test wert vertrag antrag beitrag eintrag
befehl prozess abend morgen nachmittag vormittag anfang schluss
bericht vorschlag augenblick zeitpunkt name junge kÃ¤se buchstabe
gedanke glaube wille friede kunde affe lÃ¶we hase riese bote kollege
neffe experte kilo hunger durst regen schnee wind sturm fluss see
mond stern himmel wald markt laden kreis bezirk staat krieg sieg
streit schutz sinn spaÃŸ witz traum wunsch zweck zoo chef hit

[neuter-endings]
chen lein ment um tum nis o ma il
jahr kind haus buch auto problem mal stÃ¼ck kilogramm gramm prozent
bild bett brot ei feld geld glas herz land licht lied mÃ¤dchen meer
paar pferd programm projekt rad schiff spiel system tier wort ziel
zimmer fenster messer wasser theater zeichen leben essen ende auge
kapitel dorf bier blatt boot fest fach dach hotel paket papier
klavier angebot beispiel ergebnis gerÃ¤t gesetz gesprÃ¤ch geschÃ¤ft
gesicht getrÃ¤nk gebÃ¤ude gefÃ¼hl mitglied jahrzehnt jahrhundert
wochenende semester video foto formular dokument verzeichnis konto
bÃ¼ro kino radio restaurant cafÃ© team meeting update interview hemd
kleid bein knie ohr haar dach fahrrad flugzeug ticket tuch werk volk
amt recht ereignis zeugnis geschenk geheimnis interesse gebirge
gemÃ¼se erbe

# Verb forms after which a "1" begins the verb's object, in the accusative
# ("Ich habe 1 Hund" "einen Hund"); elsewhere it is the nominative.
[object-verbs]
habe hast hat haben habt hatte hattest hatten hattet gibt gab gaben
brauche brauchst braucht brauchen kaufe kaufst kauft kaufen kaufte
sehe siehst sieht sehen sah suche suchst sucht suchen nehme nimmst
nimmt nehmen nahm bekomme bekommst bekommt bekommen bekam kenne
kennst kennt kennen finde findest findet finden fand mÃ¶chte mÃ¶chtest
mÃ¶chten will willst wollen bringe bringst bringt bringen brachte
trinke trinkt trinken esse isst essen schreibe schreibt schreiben
lese liest lesen kostet kosten dauert dauern wiegt wiegen zahlt
zahlen bestellt bestellen

# Short forms that end a street name, keyed by the short form, with the word
# they stand for: "Goethestr." "Goethestraße".
[street-endings]
str straße
