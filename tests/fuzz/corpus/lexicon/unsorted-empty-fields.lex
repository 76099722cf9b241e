b	NOM	b
a	NOM	a

		
