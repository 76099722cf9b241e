A	NOM	'a:
ab	ADD:QAV	'ap
abends	TME	'a:b=nts
aber	KNJ	'a:b=6
ach	INJ	'ax
