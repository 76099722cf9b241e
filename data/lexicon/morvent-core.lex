# Core German words: word TAB classes TAB transcription.
# Kept sorted with "lextool sort"; checked and built by the build.
Abend	NOM	'?a:b@nt
das	ART	das
der	ART	de:6
die	ART	di:
drei	NUM	'dRaI
eins	NUM	'?aIns
guten	QAN	'gu:t@n
Hallo	INJ	ha'lo:
Haus	NOM	'haUs
heute	ADD	'hOYt@
ist	VRB	?Ist
Kind	NOM	'kInt
Müller	NAM	'mYl6
scheint	VRB	'SaInt
Sonne	NOM	'zOn@
Straße	NOM	'StRa:s@
Tag	NOM	'ta:k
und	KNJ	?Unt
Welt	NOM	'vElt
zwei	NUM	'tsvaI
