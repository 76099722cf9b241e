Haus	NOM	h'aUs
Häuser	NOM	h'OYz6
haus	ADJ